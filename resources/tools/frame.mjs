// The frame of every page of the bundle: head, top bar, left menu, heading with the pills,
// footer and the fixed script list. A page source brings only its own part (see
// build-pages.mjs); the three frames are the configuration pages' ("main"), the console
// window's and the tutorial's.

import { LIBRARY_SCRIPTS } from './libraries.cjs';

// The front-end libraries with our storage keys, translation table and helpers, first on
// every page.
const LIBRARIES = [LIBRARY_SCRIPTS.jquery.path, LIBRARY_SCRIPTS.bootstrap.path, 'js/storageKeys.js', 'js/translation.js', LIBRARY_SCRIPTS.i18next.path, 'js/dravik.js'];

// The scripts every page of a frame loads, in this order, before its own. The backup file code
// comes with the pages that use it (and offline.js loads it when offline editing needs it).
const CONFIGURATION_SCRIPTS = [...LIBRARIES, 'js/alerts.js', 'js/portDialog.js', 'js/serialLink.js', 'js/TR850.js', 'js/fieldNames.js', 'js/pageMessage.js',
    'js/unsavedWork.js', 'js/offline.js', 'js/unitStatus.js', 'js/modelNeeded.js', 'js/pageKeys.js'];
export const FIXED_SCRIPTS = {
    // The main window's pages offer to read the unit again after the console changed it.
    main: [...CONFIGURATION_SCRIPTS, 'js/consoleChanges.js'],
    console: CONFIGURATION_SCRIPTS,
    tutorial: LIBRARIES,
};

// The languages of the language menu: [code, name in the language]. Each has its texts in
// resources/i18n/CODE.json (texts.mjs); the first is the one the others are checked against.
export const LANGUAGES = [
    ['en', 'English'],
    ['it', 'Italiano'],
    ['de', 'Deutsch'],
];

// The five entries of the left menu: [menu name, page, English text].
export const MENU = [
    ['general', 'general_basic.html', 'General'],
    ['users', 'users.html', 'Users'],
    ['io', 'io.html', 'I/0'],
    ['expansions', 'expansions.html', 'Expansions'],
    ['system', 'info.html', 'System'],
];

// The tab pills of the pages with sub-pages: [page, translation key, English text]. The
// "Info" pill is a fixed text.
export const PILLS = {
    general: [
        ['general_basic.html', 'basic', 'Basic'],
        ['general_advanced.html', 'advanced', 'Advanced'],
    ],
    system: [
        ['info.html', null, 'Info'],
        ['upgrade.html', 'upgrade', 'Upgrade'],
        ['factory_reset.html', 'factory_reset', 'Factory reset'],
        ['backup.html', 'backup', 'Backup'],
        ['commissioning.html', 'commissioning', 'Commissioning'],
    ],
};

const HEAD = [
    '<!DOCTYPE html>',
    '<html%ROOT%>',
    '<head>',
    '<meta charset="utf-8">',
    '<title>Pelinor 3</title>',
    '<link rel="stylesheet" href="css/bootstrapTR870.css">',
    '<link rel="stylesheet" href="css/dravik.css">',
    '<link rel="stylesheet" href="css/webInterfaceTR870.css">',
    '</head>',
];

const FOOTER = [
    '<div id="footer">',
    '    <div class="container">',
    '        <strong>Dravik</strong><br>',
    '        <span data-i18n="footer_tagline">GSM remote control and telemetry</span><br>',
    '        <a href="https://www.dravik.com/">www.dravik.com</a>',
    '    </div>',
    '</div>',
];

function indent(lines, spaces) {
    const pad = ' '.repeat(spaces);
    return lines.map((line) => (line === '' ? line : pad + line));
}

function attribute(name, value) {
    return value ? ` ${name}="${value}"` : '';
}

function head(rootClass) {
    return HEAD.map((line) => line.replace('%ROOT%', attribute('class', rootClass)));
}

// The unit's status (unitStatus.js fills it), first in the bar of the pages that talk to the unit.
const UNIT_STATUS_ITEM = '<li id="unitStatus"><a href="#"><i></i> <span id="unitStatusText"></span><span id="unitStatusUnit"></span></a></li>';

// The one place of the configuration pages for the outcome of what the technician did: fixed
// under the top bar, over the content column, with its room kept while it is empty, so that
// a message covers nothing and moves nothing (alerts.js and pageMessage.js fill it).
const OUTCOME_BAR = [
    '<div id="outcomeBar">',
    '    <div class="container"><div class="row"><div class="span9 offset3"><div id="pageAlerts" role="status" aria-live="polite"></div></div></div></div>',
    '</div>',
];

// The console and port settings buttons of the configuration pages (serialLink.js and
// portDialog.js bind them).
const LINK_ITEMS = [
    '<li><a href="#" id="serialConsole" class="tooltipMsg" data-placement="bottom" data-original-title="Console" data-i18n="[data-original-title]console_tooltip"><i class="icon-eye-open icon-white"></i></a></li>',
    '<li><a href="#" id="openSerialPortModal" class="tooltipMsg" data-placement="bottom" data-original-title="Connect" data-i18n="[data-original-title]connect" data-toggle="modal" data-target="#serialPortModal"><i class="icon-wrench icon-white"></i></a></li>',
];

// The items that only this frame puts first, the language and help drop-downs, then the items
// that only this frame adds.
function topBarItems(leadingItems, extraItems) {
    return [
        ...leadingItems,
        '<li class="dropdown">',
        '    <a href="#" class="dropdown-toggle" data-toggle="dropdown"><i class="icon-flag icon-white"></i> <span id="currentLang"></span> <b class="caret"></b></a>',
        '    <ul class="dropdown-menu">',
        ...LANGUAGES.map(([code, name]) => `        <li><a href="#" id="lang_${code}">${name}</a></li>`),
        '    </ul>',
        '</li>',
        '<li class="dropdown">',
        '    <a href="#" class="dropdown-toggle" data-toggle="dropdown"><i class="icon-question-sign icon-white"></i> <b class="caret"></b></a>',
        '    <ul class="dropdown-menu">',
        '        <li><a href="https://www.dravik.com/" data-i18n="web">Web</a></li>',
        '        <li><a href="tutorial.html" data-i18n="tutorial">Tutorial</a></li>',
        '    </ul>',
        '</li>',
        ...extraItems,
    ];
}

function topBar({ id, brandLink, container, items }) {
    const list = ['<ul class="nav pull-right" id="navBarTopRighCorner">', ...indent(items, 4), '</ul>'];
    return [
        `<div class="navbar navbar-inverse navbar-fixed-top"${attribute('id', id)}>`,
        '    <div class="navbar-inner">',
        `        <div class="${container}">`,
        `            <a class="brand" href="${brandLink}" data-i18n="pelinor_version">PELINOR 3.9</a>`,
        ...indent(list, 12),
        '        </div>',
        '    </div>',
        '</div>',
    ];
}

function menu(current, linked) {
    return MENU.map(([name, page, text]) =>
        `<li${attribute('class', name === current ? 'menu_current' : '')}><a href="${linked ? page : '#'}" data-i18n="${name}">${text}</a></li>`);
}

// Beside its link, a pill holds its text in every language, hidden and in bold as the current
// pill shows it: each pill is as wide as the longest of them, so that it keeps its place
// whatever the language. `texts`: every language's texts.
function pillRoom(key, text, texts) {
    const all = key === null ? [text] : texts.map((language) => language[key]);
    return [...new Set(all)].map((room) => `<span class="pillRoom" aria-hidden="true">${room}</span>`).join('');
}

function pillList(group, page, texts) {
    if (group === 'none') {
        return [];
    }
    const pills = PILLS[group].map(([target, key, text]) =>
        `    <li${attribute('class', target === page ? 'active' : '')}><a href="${target}"${attribute('data-i18n', key)}>${text}</a>${pillRoom(key, text, texts)}</li>`);
    return ['<ul class="nav nav-pills">', ...pills, '</ul>', '<hr>'];
}

// Left column with the logo and the menu, right column with the heading and the content.
function columns({ menuEntries, title, titleText, pills, content }) {
    return [
        '<div class="container">',
        '    <div class="row">',
        '        <div class="span3">',
        '            <div class="logoBox"><img src="img/logo21.png" alt="Dravik TR850"></div>',
        '            <div class="sideBox">',
        '                <ul class="nav nav-list" id="menu">',
        ...indent(menuEntries, 20),
        '                </ul>',
        '            </div>',
        '        </div>',
        '        <div class="span9" id="mainContent">',
        '            <div id="head-content">',
        `                <h3 class="h3-top"><small>TR850</small><span data-i18n="${title}">${titleText}</span></h3>`,
        ...indent(pills, 16),
        '            </div>',
        '            <div id="content-page">',
        ...indent(content, 16),
        '            </div>',
        '        </div>',
        '    </div>',
        '</div>',
    ];
}

function scriptTags(scripts) {
    return scripts.map((src) => `<script src="${src}"></script>`);
}

// The whole page. `page`: name, frame, title (translation key), titleText (its English
// text), menu, pills, scripts (the page's own), content (lines) and texts (every language's
// texts).
export function framePage(page) {
    const scripts = scriptTags([...FIXED_SCRIPTS[page.frame], ...page.scripts]);
    let body;
    if (page.frame === 'console') {
        body = [
            '<body class="consoleBody">',
            ...topBar({ brandLink: '#', container: 'container-fluid', items: [UNIT_STATUS_ITEM] }),
            '',
            '<div class="container-fluid" id="content-page">',
            ...indent(page.content, 4),
            '</div>',
        ];
    } else {
        const tutorial = page.frame === 'tutorial';
        // On the tutorial the top bar and the menu are only shown, so nothing links anywhere.
        const items = tutorial
            ? topBarItems([], ['<li><a href="#"><i class="icon-eye-open icon-white"></i></a></li>', '<li><a href="#"><i class="icon-wrench icon-white"></i></a></li>'])
            : topBarItems([UNIT_STATUS_ITEM], LINK_ITEMS);
        body = [
            tutorial ? '<body>' : '<body class="withOutcomeBar">',
            ...topBar({ id: tutorial ? 'page_top_bar' : '', brandLink: tutorial ? '#' : 'general_basic.html', container: 'container', items }),
            ...(tutorial ? [] : OUTCOME_BAR),
            '',
            ...columns({
                menuEntries: menu(page.menu, !tutorial),
                title: page.title,
                titleText: page.titleText,
                pills: pillList(page.pills, page.name, page.texts),
                content: page.content,
            }),
            '',
            ...FOOTER,
        ];
    }
    return [...head(page.frame === 'console' ? 'selectable' : ''), ...body, '', ...scripts, '</body>', '</html>', ''].join('\n');
}

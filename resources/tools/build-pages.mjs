// Writes our own pages and scripts of the bundle into the folder given as the first argument,
// and lists them in <folder>/pages.qrc. Runs at build time; given a dependency file and the
// file the build makes, it lists there what the pages were made from: everything under
// resources/, new files included (see files.mjs).
//
// Scripts: every resources/js/*.js goes in as it is; a folder resources/js/NAME/ is one
// script, js/NAME.js, made of the folder's files joined in name order. js/translation.js is
// followed by the texts of every language, from resources/i18n/ (texts.mjs).
//
// Pages: every resources/pages/NAME.html is a page source that becomes NAME.html in its
// frame (frame.mjs). It starts with a header, then holds the page's own markup:
//
//     <!--page
//     frame: main            main (the default), console or tutorial
//     title: general         translation key of the heading (not on the console)
//     menu: general          menu entry marked current: general, users, io, expansions,
//                            system or none (none on the console and the tutorial)
//     pills: general         tab pills: general, system or none (the default)
//     scripts: js/a.js       the page's own scripts, after the frame's, space separated
//     -->
//     <form ...>...</form>
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { filesUnder, qrc, writeDependencies, writeIfChanged } from './files.mjs';
import { FIXED_SCRIPTS, LANGUAGES, MENU, PILLS, framePage } from './frame.mjs';
import { TextsError, readTexts, textsStatement } from './texts.mjs';

const TOOLS = dirname(fileURLToPath(import.meta.url));
const RESOURCES = join(TOOLS, '..');
const SCRIPTS = join(RESOURCES, 'js');
const PAGES = join(RESOURCES, 'pages');
const TEXTS = join(RESOURCES, 'i18n');
const TRANSLATION_SCRIPT = 'js/translation.js';

function fail(message) {
    console.error(`build-pages: ${message}`);
    process.exit(1);
}

function sortedEntries(folder) {
    return readdirSync(folder).sort();
}

// The resource store of every language of the menu.
function allTexts() {
    try {
        return readTexts(TEXTS, LANGUAGES.map(([code]) => code));
    } catch (error) {
        if (error instanceof TextsError) {
            fail(error.message);
        }
        throw error;
    }
}

// [bundle path, contents] of every script; `texts` the resource store.
function scripts(texts) {
    const list = [];
    for (const entry of sortedEntries(SCRIPTS)) {
        const path = join(SCRIPTS, entry);
        if (statSync(path).isDirectory()) {
            const parts = sortedEntries(path).filter((p) => p.endsWith('.js'));
            if (parts.length === 0) {
                fail(`${path} holds no script`);
            }
            list.push([`js/${entry}.js`, parts.map((p) => readFileSync(join(path, p), 'utf8')).join('\n')]);
        } else if (entry.endsWith('.js')) {
            list.push([`js/${entry}`, readFileSync(path, 'utf8')]);
        }
    }
    const translation = list.find(([path]) => path === TRANSLATION_SCRIPT);
    if (!translation) {
        fail(`${TRANSLATION_SCRIPT} is missing`);
    }
    translation[1] += `\n${textsStatement(texts)}`;
    return list;
}

const FIELDS = ['frame', 'title', 'menu', 'pills', 'scripts'];

function readHeader(file, text) {
    const match = /^<!--page\r?\n([\s\S]*?)^-->\r?\n?/m.exec(text);
    if (!match || match.index !== 0) {
        fail(`${file}: a page source starts with a "<!--page" header ended by "-->"`);
    }
    const header = {};
    for (const line of match[1].split(/\r?\n/)) {
        if (line.trim() === '') {
            continue;
        }
        const field = /^\s*([a-z]+):\s*(.*?)\s*$/.exec(line);
        if (!field || !FIELDS.includes(field[1])) {
            fail(`${file}: "${line.trim()}" is no header field (fields: ${FIELDS.join(', ')})`);
        }
        if (field[1] in header) {
            fail(`${file}: ${field[1]} is given twice`);
        }
        header[field[1]] = field[2];
    }
    return { header, content: text.slice(match[0].length) };
}

function oneOf(file, field, value, allowed) {
    if (!allowed.includes(value)) {
        fail(`${file}: ${field} "${value}" is not one of: ${allowed.join(', ')}`);
    }
}

// A page source read and checked: the page's part and how it sits in its frame.
function readPage(file, texts, scriptPaths) {
    const name = basename(file);
    const { header, content } = readHeader(name, readFileSync(file, 'utf8'));
    const page = {
        name,
        frame: header.frame || 'main',
        title: header.title,
        menu: header.menu || 'none',
        pills: header.pills || 'none',
        scripts: (header.scripts || '').split(/\s+/).filter((s) => s !== ''),
    };
    oneOf(name, 'frame', page.frame, Object.keys(FIXED_SCRIPTS));
    if (page.frame === 'console') {
        if (page.title !== undefined) {
            fail(`${name}: the console frame has no heading, so no title`);
        }
    } else if (!page.title || !(page.title in texts)) {
        fail(`${name}: title "${page.title || ''}" is no key of the translation table`);
    }
    oneOf(name, 'menu', page.menu, page.frame === 'main' ? [...MENU.map(([entry]) => entry), 'none'] : ['none']);
    oneOf(name, 'pills', page.pills, page.frame === 'main' ? [...Object.keys(PILLS), 'none'] : ['none']);
    if (page.pills !== 'none' && !PILLS[page.pills].some(([target]) => target === name)) {
        fail(`${name}: pills ${page.pills} have no pill for this page`);
    }
    for (const script of page.scripts) {
        if (!scriptPaths.includes(script)) {
            fail(`${name}: script ${script} is not in resources/js`);
        }
        if (FIXED_SCRIPTS[page.frame].includes(script)) {
            fail(`${name}: script ${script} is one the frame loads already`);
        }
    }
    page.titleText = page.title === undefined ? '' : texts[page.title];
    page.content = content.replace(/\s+$/, '').split(/\r?\n/);
    return page;
}

// `store`: every language's texts; the English ones are the pages' texts before translation.
function pages(scriptList, store) {
    if (!existsSync(PAGES)) {
        return [];
    }
    const scriptPaths = scriptList.map(([path]) => path);
    return sortedEntries(PAGES)
        .filter((entry) => entry.endsWith('.html'))
        .map((entry) => {
            const page = readPage(join(PAGES, entry), store.en.translation, scriptPaths);
            page.texts = Object.values(store).map((language) => language.translation);
            return [page.name, framePage(page)];
        });
}

function main() {
    const [outDir, dependencyFile, madeFile] = process.argv.slice(2);
    if (!outDir || (dependencyFile && !madeFile)) {
        fail('usage: node resources/tools/build-pages.mjs <output folder> [<dependency file> <made file>]');
    }
    const texts = allTexts();
    const scriptList = scripts(texts);
    const files = [...pages(scriptList, texts), ...scriptList];
    for (const [path, text] of files) {
        writeIfChanged(join(outDir, path), Buffer.from(text));
    }
    writeIfChanged(join(outDir, 'pages.qrc'), Buffer.from(qrc(files.map(([path]) => path))));
    if (dependencyFile) {
        writeDependencies(dependencyFile, madeFile, filesUnder(RESOURCES));
    }
}

main();

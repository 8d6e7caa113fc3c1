// The pages of the bundle as the build assembles them: each in its frame, with the fixed
// scripts, its own place in the menu and pills, translated keys and no dead link.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { JSDOM } = require("jsdom");
const { LIBRARY_SCRIPTS } = require("../../resources/tools/libraries.cjs");
const { bundle, readBundled, pageScripts } = require("./harness");

// Every page's place in the frame: [frame, current menu entry, title key, pills].
const PLACES = {
    "general_basic.html": ["main", "general", "general", "general"],
    "general_advanced.html": ["main", "general", "general", "general"],
    "users.html": ["main", "users", "users", "none"],
    "user.html": ["main", "users", "user", "none"],
    "io.html": ["main", "io", "inputs_and_outputs", "none"],
    "ai.html": ["main", "io", "analog_input", "none"],
    "ai_alarm.html": ["main", "io", "analog_input_alarm", "none"],
    "di.html": ["main", "io", "digital_input", "none"],
    "di_alarm.html": ["main", "io", "digital_input_alarm", "none"],
    "do.html": ["main", "io", "digital_output", "none"],
    "expansions.html": ["main", "expansions", "expansions", "none"],
    "add_expansion.html": ["main", "expansions", "add_expansion", "none"],
    "info.html": ["main", "system", "system", "system"],
    "upgrade.html": ["main", "system", "system", "system"],
    "factory_reset.html": ["main", "system", "system", "system"],
    "backup.html": ["main", "system", "system", "system"],
    "commissioning.html": ["main", "system", "system", "system"],
    "tutorial.html": ["tutorial", "none", "tutorial", "none"],
    "console.html": ["console", "none", null, "none"],
};

const MENU = [
    ["general", "general_basic.html"], ["users", "users.html"], ["io", "io.html"],
    ["expansions", "expansions.html"], ["system", "info.html"],
];

const PILLS = {
    none: [],
    general: ["general_basic.html", "general_advanced.html"],
    system: ["info.html", "upgrade.html", "factory_reset.html", "backup.html", "commissioning.html"],
};

const LIBRARIES = [LIBRARY_SCRIPTS.jquery.path, LIBRARY_SCRIPTS.bootstrap.path, "js/storageKeys.js", "js/translation.js", LIBRARY_SCRIPTS.i18next.path, "js/dravik.js"];
const FIXED_SCRIPTS = {
    main: [...LIBRARIES, "js/alerts.js", "js/portDialog.js", "js/serialLink.js", "js/TR850.js", "js/fieldNames.js", "js/pageMessage.js", "js/unsavedWork.js", "js/offline.js", "js/unitStatus.js", "js/modelNeeded.js", "js/pageKeys.js", "js/consoleChanges.js"],
    console: [...LIBRARIES, "js/alerts.js", "js/portDialog.js", "js/serialLink.js", "js/TR850.js", "js/fieldNames.js", "js/pageMessage.js", "js/unsavedWork.js", "js/offline.js", "js/unitStatus.js", "js/modelNeeded.js", "js/pageKeys.js"],
    tutorial: LIBRARIES,
};

const STYLE_SHEETS = ["css/bootstrapTR870.css", "css/dravik.css", "css/webInterfaceTR870.css"];

// Elements every page of a frame has, and elements it must not have.
const FRAME_ELEMENTS = {
    main: {
        present: ["#navBarTopRighCorner > #unitStatus:first-child", "#currentLang", "#lang_en", "#lang_it", "#lang_de",
            "#navBarTopRighCorner #serialConsole", "#navBarTopRighCorner #openSerialPortModal[data-target='#serialPortModal']",
            ".logoBox img[src='img/logo21.png']",
            "#menu", "#mainContent", "#head-content h3.h3-top small", "#content-page", "#footer"],
        absent: ["#page_top_bar", "html.selectable", "body.consoleBody"],
    },
    tutorial: {
        present: ["#page_top_bar.navbar-fixed-top", "#navBarTopRighCorner", "#currentLang", "#lang_en", "#lang_it", "#lang_de",
            "#navBarTopRighCorner .icon-eye-open", "#navBarTopRighCorner .icon-wrench", "#menu", "#mainContent",
            "#head-content h3.h3-top small", "#content-page", "#footer"],
        absent: [".nav-pills", "html.selectable", "body.consoleBody", "#unitStatus", "#serialConsole", "#openSerialPortModal"],
    },
    console: {
        present: ["html.selectable", "body.consoleBody", ".navbar-fixed-top .brand[data-i18n='pelinor_version']", "#navBarTopRighCorner > #unitStatus:only-child"],
        absent: ["#menu", "#mainContent", "#head-content", "#footer", ".nav-pills", ".logoBox"],
    },
};

function bundlePages() {
    const qrc = readBundled("pages.qrc");
    return Array.from(qrc.matchAll(/<file>([^/<]+\.html)<\/file>/g), (m) => m[1]);
}

function documentOf(page) {
    return new JSDOM(readBundled(page)).window.document;
}

function translationTable() {
    return vm.runInNewContext(`${readBundled("js/translation.js")}\n;Translation.texts`, { $: () => {} });
}

// data-i18n holds keys separated by ";", each with an optional "[attribute]" in front.
function keysOf(document) {
    return Array.from(document.querySelectorAll("[data-i18n]"))
        .flatMap((e) => e.getAttribute("data-i18n").split(";"))
        .map((key) => key.replace(/^\[[^\]]*\]/, ""));
}

// Pages named by links in the markup and by page names in the scripts the page loads.
function linkedPages(page, document) {
    const hrefs = Array.from(document.querySelectorAll("a[href]"), (a) => a.getAttribute("href"))
        .filter((href) => !/^(#|[a-z]+:)/.test(href))
        .map((href) => href.replace(/[?#].*$/, ""));
    const named = pageScripts(page)
        .filter((script) => fs.existsSync(path.join(bundle(), script)))
        .flatMap((script) => Array.from(readBundled(script).matchAll(/["']([A-Za-z0-9_]+\.html)["']/g), (m) => m[1]));
    return [...hrefs, ...named];
}

const pages = bundlePages();

test("the bundle holds the pages", () => {
    assert.ok(pages.includes("general_basic.html") && pages.includes("tutorial.html"));
});

for (const page of pages) {
    test(page, async (t) => {
        assert.ok(page in PLACES, `${page} has no place in the frame table of this test`);
        const [frame, menuEntry, title, pills] = PLACES[page];
        const document = documentOf(page);
        const $$ = (selector) => Array.from(document.querySelectorAll(selector));

        await t.test("frame elements", () => {
            for (const selector of FRAME_ELEMENTS[frame].present) {
                assert.equal($$(selector).length, 1, `${frame} frame: one ${selector}`);
            }
            for (const selector of FRAME_ELEMENTS[frame].absent) {
                assert.equal($$(selector).length, 0, `${frame} frame: no ${selector}`);
            }
            assert.equal(document.querySelector("meta[charset]").getAttribute("charset"), "utf-8");
            assert.deepEqual($$("link[rel='stylesheet']").map((l) => l.getAttribute("href")), STYLE_SHEETS);
            const ids = $$("[id]").map((e) => e.id);
            assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), [], "ids are unique");
        });

        await t.test("scripts: the frame's fixed list, then the page's own", () => {
            const scripts = pageScripts(page);
            const fixed = FIXED_SCRIPTS[frame];
            assert.deepEqual(scripts.slice(0, fixed.length), fixed);
            const own = scripts.slice(fixed.length);
            assert.equal(own.at(-1), `js/${page.replace(/\.html$/, ".js")}`, "the page's own script comes last");
            for (const script of own) {
                assert.ok(!Object.values(FIXED_SCRIPTS).flat().includes(script), `${script} is a frame script`);
                assert.ok(fs.existsSync(path.join(bundle(), script)), `${script} is in the bundle`);
            }
        });

        await t.test("menu, title and pills", () => {
            if (frame === "console") {
                return;
            }
            const entries = $$("#menu > li > a");
            assert.deepEqual(entries.map((a) => a.getAttribute("data-i18n")), MENU.map(([name]) => name));
            assert.deepEqual(entries.map((a) => a.getAttribute("href")), MENU.map(([, target]) => (frame === "tutorial" ? "#" : target)));
            assert.deepEqual($$("#menu > li.menu_current > a").map((a) => a.getAttribute("data-i18n")), menuEntry === "none" ? [] : [menuEntry]);
            assert.deepEqual($$("h3.h3-top span[data-i18n]").map((s) => s.getAttribute("data-i18n")), [title]);
            assert.deepEqual($$("#head-content .nav-pills a").map((a) => a.getAttribute("href")), PILLS[pills]);
            assert.deepEqual($$("#head-content .nav-pills li.active a").map((a) => a.getAttribute("href")), pills === "none" ? [] : [page]);
        });

        await t.test("every data-i18n key is in the table in all three languages", () => {
            const table = translationTable();
            for (const key of keysOf(document)) {
                for (const language of ["en", "it", "de"]) {
                    assert.ok(key in table[language].translation, `${key} in ${language}`);
                }
            }
        });

        await t.test("links go to pages of the bundle", () => {
            for (const target of linkedPages(page, document)) {
                assert.ok(pages.includes(target), `link to ${target}`);
            }
        });
    });
}

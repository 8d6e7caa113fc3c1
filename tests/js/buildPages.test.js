// The page tool on page sources of its own: the console frame, which no page of the bundle
// uses yet, the clear refusal of a bad source or bad texts, and the dependency file it
// writes for the build.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { JSDOM } = require("jsdom");
const { ROOT, pageScripts } = require("./harness");

// A copy of the repository's page inputs with one page source of the test's own; `args` after
// the output folder; `editTexts(folder)` changes the copy's resources/i18n before the build.
function build(source, args = [], editTexts = () => {}) {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "pages with space-"));
    process.on("exit", () => fs.rmSync(copy, { recursive: true, force: true }));
    for (const folder of ["tools", "js", "i18n"]) {
        fs.cpSync(path.join(ROOT, "resources", folder), path.join(copy, "resources", folder), { recursive: true });
    }
    editTexts(path.join(copy, "resources", "i18n"));
    fs.mkdirSync(path.join(copy, "resources", "pages"));
    fs.writeFileSync(path.join(copy, "resources", "pages", "console.html"), source);
    const out = path.join(copy, "out");
    const result = spawnSync(process.execPath, [path.join(copy, "resources", "tools", "build-pages.mjs"), out, ...args], { encoding: "utf8" });
    return { result, out, copy };
}

test("the console frame: selectable root, console body, the brand and the unit's status alone, the configuration pages' scripts", () => {
    const { result, out } = build("<!--page\nframe: console\nscripts: js/tutorial.js\n-->\n<table id=\"log\"></table>\n");
    assert.equal(result.status, 0, result.stderr);
    const html = fs.readFileSync(path.join(out, "console.html"), "utf8");
    const document = new JSDOM(html).window.document;
    assert.ok(document.documentElement.classList.contains("selectable"));
    assert.equal(document.body.className, "consoleBody");
    assert.deepEqual(Array.from(document.querySelectorAll(".navbar a"), (a) => a.getAttribute("data-i18n")), ["pelinor_version", null]);
    assert.deepEqual(Array.from(document.getElementById("navBarTopRighCorner").children, (li) => li.id), ["unitStatus"]);
    for (const selector of ["#menu", ".logoBox", "#head-content", ".nav-pills", "#footer"]) {
        assert.equal(document.querySelector(selector), null, selector);
    }
    assert.ok(document.querySelector("#content-page > #log"));
    // The main window's pages' scripts but the offer to read the unit after console commands.
    const frameScripts = pageScripts("info.html").slice(0, -1).filter((script) => script !== "js/consoleChanges.js");
    assert.deepEqual(Array.from(document.querySelectorAll("script"), (s) => s.getAttribute("src")), [...frameScripts, "js/tutorial.js"]);
});

test("for the build, a dependency file: the made file comes from every file and folder under resources", () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "made here-"));
    process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
    const made = path.join(dir, "qrc pages.cpp");
    const { result, out, copy } = build("<!--page\nframe: console\n-->\n", [path.join(dir, "pages.d"), made]);
    assert.equal(result.status, 0, result.stderr);
    // make's syntax: "target: input input", one a line ended by a backslash; spaces escaped.
    const escaped = (file) => file.replaceAll(" ", "\\ ");
    const [target, ...inputs] = fs.readFileSync(path.join(dir, "pages.d"), "utf8").trim().split(" \\\n").map((line) => line.trim());
    assert.equal(target, `${escaped(made)}:`);
    const resources = path.join(copy, "resources");
    for (const input of ["", "pages", "pages/console.html", "js", "js/TR850", "js/TR850/3-commands.js", "js/dravik.js", "tools/frame.mjs", "i18n", "i18n/it.json"]) {
        assert.ok(inputs.includes(escaped(path.join(resources, input))), input);
    }
    assert.ok(!inputs.some((input) => input.startsWith(escaped(out))), "nothing of the output");
});

const BAD_SOURCES = [
    ["no header", "<p>text</p>\n", /starts with a "<!--page" header/],
    ["an unknown field", "<!--page\ntitle: general\ncolour: red\n-->\n", /"colour: red" is no header field/],
    ["a field twice", "<!--page\ntitle: general\ntitle: users\n-->\n", /title is given twice/],
    ["an unknown frame", "<!--page\nframe: wide\ntitle: general\n-->\n", /frame "wide" is not one of: main, console, tutorial/],
    ["a title that is no translation key", "<!--page\ntitle: no_such_key\n-->\n", /title "no_such_key" is no key/],
    ["no title", "<!--page\nmenu: io\n-->\n", /title "" is no key/],
    ["a title on the console", "<!--page\nframe: console\ntitle: general\n-->\n", /console frame has no heading/],
    ["an unknown menu entry", "<!--page\ntitle: general\nmenu: tools\n-->\n", /menu "tools" is not one of/],
    ["a menu entry on the tutorial frame", "<!--page\nframe: tutorial\ntitle: general\nmenu: io\n-->\n", /menu "io" is not one of: none/],
    ["pills without a pill for the page", "<!--page\ntitle: general\npills: system\n-->\n", /pills system have no pill for this page/],
    ["a script that does not exist", "<!--page\ntitle: general\nscripts: js/nowhere.js\n-->\n", /script js\/nowhere.js is not in resources\/js/],
    ["a script of the frame", "<!--page\ntitle: general\nscripts: js/TR850.js\n-->\n", /script js\/TR850.js is one the frame loads already/],
];

test("a bad page source stops the build with the reason and writes nothing", async (t) => {
    for (const [name, source, message] of BAD_SOURCES) {
        await t.test(name, () => {
            const { result, out } = build(source);
            assert.equal(result.status, 1);
            assert.match(result.stderr, /^build-pages: console\.html: /);
            assert.match(result.stderr, message);
            assert.ok(!fs.existsSync(out));
        });
    }
});

// Changes to one language's entry of the resource store, written back as JSON.
function editLanguage(language, change) {
    return (folder) => {
        const file = path.join(folder, `${language}.json`);
        const entry = JSON.parse(fs.readFileSync(file, "utf8"));
        change(entry);
        fs.writeFileSync(file, JSON.stringify(entry, null, 4));
    };
}

const BAD_TEXTS = [
    ["a file that is no JSON", (folder) => fs.appendFileSync(path.join(folder, "de.json"), ",\n"),
        /^build-pages: resources\/i18n\/de\.json: not JSON: .*line \d+/],
    ["a key missing in one language", editLanguage("it", (entry) => delete entry.translation.save),
        /^build-pages: resources\/i18n\/it\.json: key "save" is missing \(resources\/i18n\/en\.json has it\)/],
    ["a key only one language has", editLanguage("de", (entry) => { entry.translation.colour = "Farbe"; }),
        /^build-pages: resources\/i18n\/de\.json: key "colour" is not in resources\/i18n\/en\.json/],
    ["a key of the reference language missing", editLanguage("en", (entry) => delete entry.translation.backup),
        /^build-pages: resources\/i18n\/it\.json: key "backup" is not in resources\/i18n\/en\.json/],
    ["a key without text", editLanguage("it", (entry) => { entry.translation.odd = " "; }),
        /^build-pages: resources\/i18n\/it\.json: key "odd" has no text/],
    ["texts outside the translation object", editLanguage("en", (entry) => { entry.general = "General"; }),
        /^build-pages: resources\/i18n\/en\.json: holds one object, "translation"/],
    ["a language of the menu without texts", (folder) => fs.rmSync(path.join(folder, "de.json")),
        /^build-pages: resources\/i18n\/de\.json is missing/],
    ["texts of a language not in the menu", (folder) => fs.copyFileSync(path.join(folder, "en.json"), path.join(folder, "fr.json")),
        /^build-pages: resources\/i18n\/fr\.json is no language of the menu \(en, it, de\)/],
];

test("bad texts stop the build naming the file and the key, and write nothing", async (t) => {
    for (const [name, editTexts, message] of BAD_TEXTS) {
        await t.test(name, () => {
            const { result, out } = build("<!--page\ntitle: general\n-->\n", [], editTexts);
            assert.equal(result.status, 1);
            assert.match(result.stderr, message);
            assert.ok(!fs.existsSync(out));
        });
    }
});

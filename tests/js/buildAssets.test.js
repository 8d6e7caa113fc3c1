"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { LIBRARY_SCRIPTS } = require("../../resources/tools/libraries.cjs");
const { ROOT } = require("./harness");

function run(script, outDir) {
    return spawnSync(process.execPath, [script, outDir], { encoding: "utf8" });
}

test("the asset script writes every file it lists in assets.qrc", () => {
    const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "assets-"));
    const result = run(path.join(ROOT, "resources", "tools", "build-assets.mjs"), outDir);
    assert.equal(result.status, 0, result.stderr);
    const qrc = fs.readFileSync(path.join(outDir, "assets.qrc"), "utf8");
    const listed = Array.from(qrc.matchAll(/<file>([^<]+)<\/file>/g), (m) => m[1]);
    for (const file of [...Object.values(LIBRARY_SCRIPTS).map((library) => library.path), "css/bootstrapTR870.css",
        "css/bootstrapTR890.css", "img/glyphicons-halflings.png", "img/glyphicons-halflings-white.png", "img/logo21.png",
        "img/icon-radio-unchecked.png", "img/icon-radio-checked.png", "img/ajax-loader.gif"]) {
        assert.ok(listed.includes(file), file);
    }
    for (const file of listed) {
        assert.ok(fs.statSync(path.join(outDir, file)).size > 0, file);
    }
    const sheet = fs.readFileSync(path.join(outDir, "css", "bootstrapTR870.css"), "utf8");
    assert.match(sheet, /Bootstrap v2\.3\.2/);
    for (const rule of [".icon-radio-button {", ".icon-radio-button.checked {", ".menu_current {", "span + .progress {"]) {
        assert.ok(sheet.includes(rule), rule);
    }
    const script = fs.readFileSync(path.join(outDir, "js", "bootstrap.js"), "utf8");
    for (const plugin of ["modal", "dropdown", "tooltip", "alert"]) {
        assert.ok(script.includes(`bootstrap-${plugin}.js v2.3.2`), plugin);
    }
});

test("without installed packages the asset script stops with advice", () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "repo-"));
    fs.cpSync(path.join(ROOT, "resources", "tools"), path.join(copy, "resources", "tools"), { recursive: true });
    const result = run(path.join(copy, "resources", "tools", "build-assets.mjs"), path.join(copy, "out"));
    assert.equal(result.status, 1);
    assert.match(result.stderr, /node_modules is missing: run "npm ci"/);
    assert.ok(!fs.existsSync(path.join(copy, "out", "assets.qrc")));
});

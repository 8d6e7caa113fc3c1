"use strict";

// Offline editing's page logic: which files are refused before anything starts, the hardware
// the stand-in unit is made with, and whether the configuration holds unsaved changes.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS, FULL_MODEL } = require("./fixtures/tr850");

const copy = (value) => JSON.parse(JSON.stringify(value));

async function loadOffline(mainWindow) {
    const page = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/pageMessage.js", "js/backupFile.js", "js/offline.js"], mainWindow });
    return { ...page, O: page.window.Offline, B: page.window.BackupFile };
}

const NOW = new Date(2026, 11, 15, 10, 30);

test("a file is refused with the Restore's reasons, or for want of a firmware language", async () => {
    const { O, B } = await loadOffline();
    const good = B.make(copy(FULL_MODEL), NOW);
    const cases = [
        { name: "unreadable", file: { path: "/a.json", error: "The file /a.json could not be read" }, problem: "The file /a.json could not be read" },
        { name: "not JSON", file: { path: "/a.json", text: "{" }, problem: /^\/a\.json: The file is cut short/ },
        { name: "another format", file: { path: "/a.json", text: "{\"format\": \"x\"}" }, problem: /^\/a\.json: The file is not a backup of this tool/ },
        { name: "a name no page sends", edit: (b) => { b.configuration.nome = "BAD NAME"; }, problem: /^\/a\.json: The backup cannot be sent to a unit: configuration\.nome/ },
        { name: "a label no page sends", edit: (b) => { b.configuration.dos[0].etichetta = "PUMP-1"; }, problem: "The backup cannot be sent to this unit: Digital output 1 · Name is \"PUMP-1\", which its page does not send." },
        { name: "no firmware language", edit: (b) => { b.unit.lang = "FR"; }, problem: "/a.json: the backup does not name its unit's firmware language (IT or EN)." },
    ];
    for (const { name, file, edit, problem } of cases) {
        const backup = copy(good);
        if (edit) {
            edit(backup);
        }
        const checked = O.check(file || { path: "/a.json", text: B.text(backup) });
        assert.equal(checked.backup, undefined, name);
        if (problem instanceof RegExp) {
            assert.match(checked.problem, problem, name);
        } else {
            assert.equal(checked.problem, problem, name);
        }
    }
    assert.deepEqual(JSON.parse(JSON.stringify(O.check({ path: "/a.json", text: B.text(good) }).backup)), JSON.parse(JSON.stringify(good)));
});

test("the stand-in unit is made with the inputs, outputs and alarms the file names", async () => {
    const { O, B, plain } = await loadOffline();
    const configuration = B.make(copy(FULL_MODEL), NOW).configuration;
    assert.deepEqual(plain(O._hardware(configuration)), {
        ais: ["1", "2"], termostato: ["3"], dis: ["1", "2"], dos: ["1", "2"],
        allarmiAi: ["1 A", "1 B"], allarmiDi: ["1 H"],
    });
});

test("changes are unsaved until the configuration is the one saved last, and a missing model may hold some", async () => {
    const record = {};
    const shell = { offline: true, offlineFile: "/site.json", offlineRecord: "", takeOfflineStartFile: () => ({ path: "", error: "" }) };
    const { O, window } = await loadOffline(shell);
    assert.equal(O.unsaved(), true, "nothing saved yet");
    window.localStorage.setItem(window.StorageKeys.tr850, JSON.stringify(FULL_MODEL));
    record.saved = O._configurationText(copy(FULL_MODEL));
    window.mainWindow.offlineRecord = JSON.stringify(record);
    assert.equal(O.unsaved(), false);
    // What changes by itself is no change.
    window.localStorage.setItem(window.StorageKeys.tr850, JSON.stringify({ ...copy(FULL_MODEL), segnale: "3" }));
    assert.equal(O.unsaved(), false);
    window.localStorage.setItem(window.StorageKeys.tr850, JSON.stringify({ ...copy(FULL_MODEL), nome: "OTHER" }));
    assert.equal(O.unsaved(), true);
    window.localStorage.removeItem(window.StorageKeys.tr850);
    assert.equal(O.unsaved(), true);
    window.mainWindow.offline = false;
    assert.equal(O.unsaved(), false, "online nothing is unsaved");
});

test("on a page without the backup file code, offline editing loads it once, and says when it cannot", async () => {
    const page = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/pageMessage.js", "js/offline.js"] });
    const { window } = page;
    const first = window.Offline.withBackupFile();
    const second = window.Offline.withBackupFile();
    const scripts = window.document.querySelectorAll("head script[src='js/backupFile.js']");
    assert.equal(scripts.length, 1);
    assert.equal(first, second);
    scripts[0].dispatchEvent(new window.Event("error"));
    const seen = [];
    first.fail((message) => seen.push(message));
    assert.deepEqual(seen, ["The program's file js/backupFile.js could not be loaded."]);

    const written = [];
    window.mainWindow.saveOfflineFile = (text) => written.push(text);
    window.Offline.save(false).fail((message) => seen.push(message));
    assert.deepEqual(written, [], "nothing is written without it");
    assert.equal(seen[1], seen[0]);
    assert.equal(window.jQuery("#pageError").text(), seen[0]);
});

"use strict";

// The Backup tab offering the backup that the upgrade page took before an upgrade.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS } = require("./fixtures/tr850");
const { openPage, FULL_MODEL } = require("./fixtures/pages");

const NAME = "TESTUNIT_2026-12-15_10-00-00.json";
const PATH = "/home/tech/.local/share/pelinor3/upgrade-backups/" + NAME;
const NEW_USER = { numero: "+0009", nome: "NEW", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] };

// The text of a backup of FULL_MODEL with one user more than the unit holds.
async function backupText() {
    const { window } = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js"] });
    const backup = JSON.parse(JSON.stringify(window.BackupFile.make(JSON.parse(JSON.stringify(FULL_MODEL)), new Date())));
    backup.configuration.utenti.push(NEW_USER);
    return window.BackupFile.text(backup);
}

// The tab opened from the upgrade page's offer; `file` is what the main window reads back.
async function backupTab(file) {
    const asked = [];
    const page = await openPage("backup.html", {
        storage: { upgradeBackup: NAME },
        styleSheets: ["resources/css/dravik.css"],
        mainWindow: {
            openUpgradeBackup(name) {
                asked.push(name);
                return { name, path: PATH, ...file };
            },
        },
    });
    page.asked = asked;
    page.shown = (selector) => page.$(selector).css("display") !== "none";
    page.rows = () => Array.from(page.$("#backupDiff tbody tr"), (tr) => page.$(tr).children().first().text());
    return page;
}

test("the upgrade's backup is compared once the unit is read again, not with the stored model", async () => {
    const page = await backupTab({ text: await backupText(), error: "" });
    assert.deepEqual(page.asked, [NAME]);
    assert.equal(page.shown("#upgradeBackupReady"), true);
    assert.equal(page.$("#upgradeBackupPath").text(), PATH);
    assert.equal(page.shown("#backupReview"), false, "the stored model may be older than the unit");
    assert.deepEqual(page.sent(), []);

    page.$("#serialPortConfConnect").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$"]);
    assert.equal(page.shown("#upgradeBackupReady"), false);
    assert.equal(page.shown("#backupReview"), true);
    assert.deepEqual(page.rows(), ["utenti[+0009]"]);
    assert.equal(page.shown("#copyIdentityRow"), false, "a restore, not a clone");

    page.$("#applyBackup").trigger("click");
    await page.idle();
    assert.equal(page.sent().slice(-1)[0], "DEVCONF $$$$");
    assert.equal(page.shown("#backupOutcome"), true);
    assert.equal(page.window.localStorage.getItem("upgradeBackup"), null, "put back, it is offered no more");
});

const UNUSABLE = [
    { name: "unreadable", file: { error: "The file " + PATH + " could not be read: No such file or directory" },
        message: "The file " + PATH + " could not be read: No such file or directory" },
    { name: "damaged", file: { text: "{\"format\": \"pelinor3-tr850-backup\", \"version\": 1, \"unit\": {", error: "" },
        message: PATH + ": The file is cut short: it ends before the backup does." },
];

for (const { name, file, message } of UNUSABLE) {
    test(`an ${name} backup from the upgrade page says why and is forgotten`, async () => {
        const page = await backupTab(file);
        assert.equal(page.$("#pageError").text(), message);
        assert.equal(page.shown("#upgradeBackupReady"), false);
        assert.equal(page.window.localStorage.getItem("upgradeBackup"), null);
        page.$("#serialPortConfConnect").trigger("click");
        await page.idle();
        assert.equal(page.shown("#backupReview"), false);
    });
}

test("cancelling the upgrade's restore forgets the backup", async () => {
    const page = await backupTab({ text: await backupText(), error: "" });
    page.$("#serialPortConfConnect").trigger("click");
    await page.idle();
    page.$("#cancelBackup").trigger("click");
    assert.equal(page.shown("#backupReview"), false);
    assert.equal(page.window.localStorage.getItem("upgradeBackup"), null);
});

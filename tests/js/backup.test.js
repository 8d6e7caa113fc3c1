"use strict";

// The Backup tab offering the backup that the upgrade page took before an upgrade.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS } = require("./fixtures/tr850");
const { openPage, completion, dumpOf, FULL_MODEL } = require("./fixtures/pages");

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
    page.rows = () => Array.from(page.$("#backupDiff tbody tr"), (tr) => Array.from(tr.children, (cell) => cell.textContent));
    return page;
}

test("the upgrade's backup is compared once the unit is read again, not with the stored model", async () => {
    const page = await backupTab({ text: await backupText(), error: "" });
    assert.deepEqual(page.asked, [NAME]);
    assert.equal(page.shown("#upgradeBackupReady"), true);
    assert.equal(page.$("#upgradeBackupPath").text(), PATH);
    assert.equal(page.shown("#backupReview"), false, "the stored model may be older than the unit");
    assert.deepEqual(page.sent(), []);

    page.$("#openSerialPortModal").trigger("click");
    page.$("#serialPortConfConnect").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$"]);
    assert.equal(page.shown("#upgradeBackupReady"), false);
    assert.equal(page.shown("#backupReview"), true);
    assert.deepEqual(page.rows(), [["User +0009"], ["Name", "\u2014", "NEW"]], "grouped by the user's page");
    assert.equal(page.$("#backupDiff tbody a").attr("href"), "user.html");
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
        page.$("#openSerialPortModal").trigger("click");
        page.$("#serialPortConfConnect").trigger("click");
        await page.idle();
        assert.equal(page.shown("#backupReview"), false);
    });
}

test("cancelling the upgrade's restore forgets the backup", async () => {
    const page = await backupTab({ text: await backupText(), error: "" });
    page.$("#openSerialPortModal").trigger("click");
    page.$("#serialPortConfConnect").trigger("click");
    await page.idle();
    page.$("#cancelBackup").trigger("click");
    assert.equal(page.shown("#backupReview"), false);
    assert.equal(page.window.localStorage.getItem("upgradeBackup"), null);
});

// A restore from a file the technician picks: `change` alters a backup of FULL_MODEL, the
// unit (the fake one of the fixture) holds FULL_MODEL.
async function restoreTab(change, options = {}) {
    const { window } = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js"] });
    const backup = JSON.parse(JSON.stringify(window.BackupFile.make(JSON.parse(JSON.stringify(FULL_MODEL)), new Date())));
    change(backup.configuration);
    const text = window.BackupFile.text(backup);
    const page = await openPage("backup.html", {
        styleSheets: ["resources/css/dravik.css"],
        mainWindow: { openTextFile: () => ({ path: "/tmp/unit.json", text, error: "" }) },
        ...options,
    });
    page.shown = (selector) => page.$(selector).css("display") !== "none";
    page.rows = () => Array.from(page.$("#backupDiff tbody tr"), (tr) => Array.from(tr.children, (cell) => cell.textContent));
    page.$("#restoreBackup").trigger("click");
    await page.idle();
    return page;
}

test("a restore names what only the unit holds, removes it only when asked, and says what stays", async () => {
    const withoutAdmin = (c) => {
        c.espansioni.push({ tipo: "7", indirizzo: "13" });
        c.utenti.splice(1, 1);
        c.dos[1].squilli = [];
    };
    const kept = await restoreTab(withoutAdmin);
    assert.equal(kept.$("#unitOnlyList").text(), "User +0004, User +0004 · Digital output 2 · Ring mode");
    assert.ok(kept.shown("#unitOnlyRow") && kept.shown("#removeUnitOnlyRow"));
    kept.$("#applyBackup").trigger("click");
    await kept.idle();
    assert.deepEqual(kept.sent(), ["DEVCONF $$$$", "DEVCONF $$$$", "ESPADD 1234 7 13", "DEVCONF $$$$"], "read again before anything goes");
    assert.equal(kept.$("#backupOutcome").text(),
        "The unit holds everything in the file. Only on the unit, not in the file: User +0004, User +0004 · Digital output 2 · Ring mode");
    assert.equal(kept.$("#command_sent_ok span").text(), "Restored and checked");

    const removed = await restoreTab(withoutAdmin);
    removed.$("#removeUnitOnly").prop("checked", true).trigger("change");
    removed.$("#applyBackup").trigger("click");
    await removed.idle();
    assert.deepEqual(removed.sent().slice(2), ["CANCELLA 1234 +0004", "SQUILLO 1234 2 +0004 0", "ESPADD 1234 7 13", "DEVCONF $$$$"]);
    assert.equal(removed.$("#backupOutcome").text(), "The unit holds everything in the file.");
});

test("a restore onto a unit with fewer outputs names the outputs it does not hold", async () => {
    const page = await restoreTab((c) => {
        c.dos.push({ n: "5", etichetta: "O5", modo: "0", mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "0", squilli: [] });
    });
    page.$("#applyBackup").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$", "DEVCONF $$$$", "CONF DO 1234 5 O5 OPEN Off On 0 0", "DEVCONF $$$$"]);
    assert.match(page.$("#pageError").text(), /^The unit did not take: Digital output 5\./);
    assert.equal(page.shown("#backupOutcome"), false);
});

// The unit's dump as the fixture answers it, with its identity line's name and number changed.
function otherUnit(page, nome, numero) {
    return dumpOf(page.window.TR850.tr850, page.window.TR850).replace("TESTUNIT'+0001'", `${nome}'${numero}'`);
}

test("Apply goes only to the unit reviewed: another one on the cable gets nothing and its own review", async () => {
    const page = await restoreTab((c) => {
        c.centro = "+3911";
    });
    assert.deepEqual(page.rows().slice(1), [["Service center", "+0002", "+3911"]]);
    page.answer = (command, p) => (command === "DEVCONF $$$$" ? otherUnit(p, "OTHER", "+0999") : completion(command, p));
    page.$("#applyBackup").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$", "DEVCONF $$$$"]);
    assert.equal(page.$("#pageError").text(), "Nothing was sent: the unit on the cable is OTHER (+0999) fw 2.1.0, not "
        + "TESTUNIT (+0001) fw 2.1.0, whose differences were shown. They are shown again for this unit.");
    assert.equal(page.shown("#command_sent_ok"), false);
    assert.deepEqual(page.rows().slice(1).map((row) => row[0]), ["Name", "Phone number", "Service center"], "the other unit's differences");

    // Now shown for the unit on the cable, Apply sends them.
    page.$("#applyBackup").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent().slice(2, 4), ["DEVCONF $$$$", "NOME 1234 TESTUNIT"]);
});

// The read back is held against the file, not only against the steps sent.
test("a restore whose unit read back differs from the file in a field it did not send is not taken", async () => {
    const page = await restoreTab((c) => {
        c.centro = "+3911";
    });
    let reads = 0;
    page.answer = (command, p) => (command === "DEVCONF $$$$" && ++reads === 2 ? otherUnit(p, "TESTUNIT", "+0001").replace("'+0002'", "'+3911'")
        .replace("2:1'A'50'H'", "2:1'A'51'H'") : completion(command, p));
    page.$("#applyBackup").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$", "DEVCONF $$$$", "CENTRO 1234 +3911", "DEVCONF $$$$"]);
    assert.match(page.$("#pageError").text(), /^The unit did not take: Analog input alarm 1 A · Threshold\./);
    assert.equal(page.shown("#command_sent_ok"), false);
    assert.equal(page.shown("#backupOutcome"), false);
});

test("a file whose values the pages would not send is refused before anything goes out", async () => {
    const page = await restoreTab((c) => {
        c.dos[0].etichetta = "PUMP-1";
    });
    assert.equal(page.$("#pageError").text(), "The backup cannot be sent to this unit: Digital output 1 · Name is \"PUMP-1\", which its page does not send.");
    assert.equal(page.shown("#applyBackup"), false);
    assert.deepEqual(page.sent(), ["DEVCONF $$$$"]);
});

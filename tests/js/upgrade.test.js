"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage } = require("./harness");
const { openPage, FULL_MODEL } = require("./fixtures/pages");

const STORED = JSON.stringify({
    speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyACM0", isUSB: true,
});

async function upgradePage() {
    const page = await loadPage({ page: "upgrade.html", storage: { serialPortConf: STORED } });
    const { window, $ } = page;
    page.status = () => $("#upgradeStatus").text();
    page.bar = () => $("#upgradeStatusBar .bar")[0].style.width;
    page.rowShown = () => $("#upgradeStatusRow").css("display") !== "none";
    page.choose = (path) => {
        window.QWebPageCustomFilePath = path;
        $("#file_mhx").trigger("change");
    };
    return page;
}

test("the status row is hidden until the upgrade reports", async () => {
    const { rowShown, bar } = await upgradePage();
    assert.equal(rowShown(), false);
    assert.equal(bar(), "0%");
});

test("Upgrade sends the chosen path, records the file input, and the page stays", async () => {
    const page = await upgradePage();
    page.choose("C:\\fw dir\\tr850 2.mhx");
    page.$("#upgrade")[0].click();
    const sent = page.serial.sent();
    assert.deepEqual(sent, ["_upgrade_fw C:\\fw dir\\tr850 2.mhx"]);
    assert.equal(page.window.localStorage.getItem("lastFilePath"), page.$("#file_mhx").val());
    // A form submission would leave the page (jsdom reports it as not implemented).
    assert.deepEqual(page.errors, []);
});

const PROGRESS = [
    { text: "Please power off and power on the device______0", status: "Please power off and power on the device", bar: "0%" },
    { text: "Erasing______0", status: "Erasing", bar: "0%" },
    { text: "Download______0.333333", status: "Download", bar: "33%" },
    { text: "Download______0.5", status: "Download", bar: "50%" },
    { text: "Download______0.996", status: "Download", bar: "100%" },
    { text: "End______1", status: "End", bar: "100%" },
];

for (const { text, status, bar } of PROGRESS) {
    test(`progress "${text}" shows "${status}" and a bar of ${bar}`, async () => {
        const page = await upgradePage();
        page.choose("/fw/tr850.mhx");
        page.$("#upgrade")[0].click();
        page.serial.progress.emit(text);
        assert.equal(page.rowShown(), true);
        assert.equal(page.status(), status);
        assert.equal(page.bar(), bar);
    });
}

const FINALS = [
    { signal: "response", text: "Rebooting", alert: "#command_sent_ok" },
    { signal: "error", text: "Communication error", alert: "#command_sent_error" },
    { signal: "error", text: "<b>Sync</b> failed", alert: "#command_sent_error" },
];

for (const { signal, text, alert } of FINALS) {
    test(`the final ${signal} "${text}" becomes the status as text, the bar keeps its width`, async () => {
        const page = await upgradePage();
        page.choose("/fw/tr850.mhx");
        page.$("#upgrade")[0].click();
        page.serial.progress.emit("Download______0.5");
        page.serial[signal].emit(text);
        assert.equal(page.status(), text);
        assert.equal(page.$("#upgradeStatus b").length, 0);
        assert.equal(page.bar(), "50%");
        assert.equal(page.$(alert).css("display") !== "none", true);
    });
}

test("a failure before any progress shows its text", async () => {
    const page = await upgradePage();
    page.$("#upgrade")[0].click();
    assert.deepEqual(page.serial.sent(), ["_upgrade_fw "]);
    page.serial.error.emit("Can't open file");
    assert.equal(page.rowShown(), true);
    assert.equal(page.status(), "Can't open file");
    assert.equal(page.bar(), "0%");
});

test("a second click while the upgrade runs shows the link's refusal and sends nothing", async () => {
    const page = await upgradePage();
    page.choose("/fw/tr850.mhx");
    page.$("#upgrade")[0].click();
    page.serial.progress.emit("Download______0.5");
    page.$("#upgrade")[0].click();
    assert.equal(page.status(), "An another command is already in progress");
    assert.equal(page.serial.sent().length, 1);
    page.serial.response.emit("Rebooting");
    assert.equal(page.status(), "Rebooting");
});

const WRITTEN = {
    name: "TESTUNIT_2026-12-15_10-00-00.json",
    path: "/home/tech/.local/share/pelinor3/upgrade-backups/TESTUNIT_2026-12-15_10-00-00.json",
    error: "",
};

// The page on a unit whose configuration was read in this run (or not, with `model` null).
// The backups the main window is asked to keep and the transactions go to one list, in order.
async function upgradeWithBackup({ written = WRITTEN, model = FULL_MODEL } = {}) {
    const order = [];
    const mainWindow = {
        saveUpgradeBackup(unitName, text) {
            order.push(["backup", unitName, JSON.parse(text)]);
            return written;
        },
    };
    const styleSheets = ["resources/css/dravik.css"];
    const page = model === null
        ? await loadPage({ page: "upgrade.html", storage: { serialPortConf: STORED }, mainWindow, styleSheets })
        : await openPage("upgrade.html", { model, mainWindow, styleSheets });
    const transaction = page.serial.transaction;
    page.serial.transaction = (...args) => {
        order.push(["transaction", args[2]]);
        return transaction(...args);
    };
    page.order = order;
    page.status = () => page.$("#upgradeStatus").text();
    page.shown = (selector) => page.$(selector).css("display") !== "none";
    page.start = () => {
        page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
        page.$("#file_mhx").trigger("change");
        page.$("#upgrade")[0].click();
    };
    return page;
}

test("a configuration read in this run is kept, in the Backup tab's format, before the request", async () => {
    const page = await upgradeWithBackup();
    page.start();
    assert.deepEqual(page.order.map((entry) => entry[0]), ["backup", "transaction"]);
    const [, unitName, backup] = page.order[0];
    assert.equal(unitName, "TESTUNIT");
    assert.equal(page.window.BackupFile.read(JSON.stringify(backup)).problem, undefined);
    assert.deepEqual(backup.unit, { nome: "TESTUNIT", numero: "+0001", fw: "2.1.0", hw: "2.0", lang: "IT" });
    const made = page.window.BackupFile.make(page.window.TR850.tr850, new Date());
    assert.deepEqual(backup.configuration, JSON.parse(JSON.stringify(made.configuration)));
    assert.equal(page.order[1][1], "_upgrade_fw /fw/tr850.mhx");
    assert.equal(page.$("#upgradeBackupSaved").text(), "Configuration saved to " + WRITTEN.path);
    assert.equal(page.shown("#restoreAfterUpgradeRow"), false);
});

const ENDINGS = [
    { signal: "response", text: "Rebooting", offered: true },
    { signal: "error", text: "Sync failed", offered: false },
];

for (const { signal, text, offered } of ENDINGS) {
    test(`after "${text}" the restore of the backup is ${offered ? "" : "not "}offered`, async () => {
        const page = await upgradeWithBackup();
        page.start();
        page.serial.progress.emit("Download______0.5");
        page.serial[signal].emit(text);
        assert.equal(page.status(), text);
        assert.equal(page.shown("#restoreAfterUpgradeRow"), offered);
        assert.equal(page.shown("#upgradeBackupSaved"), true, "the backup's name stays");
        if (offered) {
            // Stops the link's own navigation, which jsdom does not do.
            page.$("#restoreAfterUpgrade").on("click", (event) => event.preventDefault());
            page.$("#restoreAfterUpgrade")[0].click();
            assert.equal(page.window.localStorage.getItem("upgradeBackup"), WRITTEN.name);
            assert.equal(page.$("#restoreAfterUpgrade").attr("href"), "backup.html");
        }
    });
}

test("a backup that cannot be written stops the upgrade before anything is sent, and says why", async () => {
    const error = "The folder /home/tech/.local/share/pelinor3/upgrade-backups could not be made";
    const page = await upgradeWithBackup({ written: { name: "", path: "", error } });
    page.start();
    assert.deepEqual(page.order.map((entry) => entry[0]), ["backup"]);
    assert.equal(page.status(), "The configuration could not be saved, so the upgrade was not started: " + error);
    assert.equal(page.shown("#upgradeBackupRow"), false);
    assert.equal(page.shown("#command_sent_error"), false);
    assert.equal(page.window.SL.busy(), false);
});

test("without a configuration read in this run the upgrade goes ahead without a backup, and says so", async () => {
    const page = await upgradeWithBackup({ model: null });
    page.start();
    assert.deepEqual(page.order, [["transaction", "_upgrade_fw /fw/tr850.mhx"]]);
    assert.equal(page.shown("#upgradeBackupNone"), true);
    page.serial.response.emit("Rebooting");
    assert.equal(page.shown("#restoreAfterUpgradeRow"), false);
});

test("a second click while the upgrade runs keeps no second backup, and the first is offered", async () => {
    const page = await upgradeWithBackup();
    page.start();
    page.$("#upgrade")[0].click();
    assert.equal(page.status(), "An another command is already in progress");
    assert.deepEqual(page.order.map((entry) => entry[0]), ["backup", "transaction"]);
    page.serial.response.emit("Rebooting");
    assert.equal(page.shown("#restoreAfterUpgradeRow"), true);
});

"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage } = require("./harness");
const { settle } = require("./harness");
const { openPage, FULL_MODEL, FULL_BODY, reply } = require("./fixtures/pages");

const READ = "DEVCONF $$$$";
// The unit's dump with another firmware version.
const dumpWithVersion = (version) => reply([FULL_BODY[0].replace("2.1.0 IT", version + " IT"), ...FULL_BODY.slice(1)]);

const STORED = JSON.stringify({
    speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyACM0", isUSB: true,
});

// The native check of the image at a path: a whole Intel HEX image unless `images` names the
// path. The paths checked go to `checked`.
function imageChecks(images = {}) {
    const checks = {
        images,
        checked: [],
        checkFirmwareImage(path) {
            checks.checked.push(path);
            return checks.images[path] ||
                { format: "intel-hex", refusal: "", digest: "0f1e", error: "", name: path.replace(/^.*[\\/]/, ""), bytes: 46081, lines: 1001 };
        },
    };
    return checks;
}

async function upgradePage({ language, images, styleSheets } = {}) {
    const checks = imageChecks(images);
    const page = await loadPage({ page: "upgrade.html", language, storage: { serialPortConf: STORED }, mainWindow: checks, styleSheets });
    const { window, $ } = page;
    page.checks = checks;
    page.status = () => $("#upgradeStatus").text();
    page.bar = () => $("#upgradeStatusBar .bar")[0].style.width;
    page.rowShown = () => $("#upgradeStatusRow").css("display") !== "none";
    page.choose = (path) => {
        window.QWebPageCustomFilePath = path;
        $("#file_mhx").trigger("change");
    };
    // A click on Upgrade; the unit does not answer the read that comes first, so the upgrade
    // goes ahead without a backup.
    page.upgrade = () => {
        $("#upgrade")[0].click();
        assert.deepEqual(page.serial.sent().slice(-1), [READ]);
        page.serial.timeout.emit("Wait read response timeout");
    };
    return page;
}

test("the status row is hidden until the upgrade reports", async () => {
    const { rowShown, bar } = await upgradePage();
    assert.equal(rowShown(), false);
    assert.equal(bar(), "0%");
});

test("Upgrade stays disabled until an image that can be sent is chosen, which shows what it holds first", async () => {
    const unopened = { format: "", refusal: "", digest: "", error: "The firmware file /fw/gone.mhx does not open." };
    const refused = { format: "intel-hex", refusal: "line 2: checksum", digest: "aa", error: "", name: "bad.mhx", bytes: 90, lines: 2 };
    const unchecked = { format: "unknown", refusal: "", digest: "bb", error: "", name: "raw.mhx", bytes: 12, lines: 3 };
    const images = { "/fw/gone.mhx": unopened, "/fw/bad.mhx": refused, "/fw/raw.mhx": unchecked };
    const page = await upgradePage({ images, styleSheets: ["resources/css/dravik.css"] });
    const { $ } = page;
    const shown = (selector) => $(selector).css("display") !== "none";
    const image = () => ["#upgradeImageName", "#upgradeImageBytes", "#upgradeImageLines", "#upgradeImageFormat"]
        .map((selector) => $(selector).text());
    assert.equal($("#upgrade").prop("disabled"), true);
    assert.equal(shown("#upgradeImageRow"), false);
    const cases = [
        { path: "/fw/tr850 2.mhx", disabled: false, image: ["tr850 2.mhx", "46081", "1001", "Intel HEX"], problem: "" },
        { path: "/fw/gone.mhx", disabled: true, image: null, problem: unopened.error },
        { path: "/fw/bad.mhx", disabled: true, image: ["bad.mhx", "90", "2", "Intel HEX"], problem: "This file cannot be sent: line 2: checksum" },
        { path: "/fw/raw.mhx", disabled: false, image: ["raw.mhx", "12", "3", "none the tool can check"], problem: "" },
    ];
    for (const { path, disabled, image: holds, problem } of cases) {
        page.choose(path);
        assert.equal($("#upgrade").prop("disabled"), disabled, path);
        assert.equal(shown("#upgradeImage"), holds !== null, path);
        if (holds !== null) {
            assert.deepEqual(image(), holds, path);
        }
        assert.equal(shown("#upgradeImageProblem"), problem !== "", path);
        assert.equal($("#upgradeImageProblem").text(), problem, path);
    }
    assert.deepEqual(page.serial.sent(), []);
});

test("Upgrade reads the unit, then sends the chosen path, records the file input, and the page stays", async () => {
    const page = await upgradePage();
    page.choose("C:\\fw dir\\tr850 2.mhx");
    page.$("#upgrade")[0].click();
    assert.deepEqual(page.serial.sent(), [READ]);
    assert.equal(page.status(), "Reading the unit's configuration before the upgrade");
    page.serial.timeout.emit("Wait read response timeout");
    const sent = page.serial.sent();
    assert.deepEqual(sent, [READ, "_upgrade_fw C:\\fw dir\\tr850 2.mhx"]);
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
    test(`progress "${text}" shows "${status}", a bar of ${bar} and its percentage`, async () => {
        const page = await upgradePage();
        page.choose("/fw/tr850.mhx");
        page.upgrade();
        page.serial.progress.emit(text);
        assert.equal(page.rowShown(), true);
        assert.equal(page.status(), status);
        assert.equal(page.bar(), bar);
        assert.equal(page.$("#upgradeStatusPercent").text(), bar);
        // After the last line the worker waits before it restarts the unit: the page says why.
        assert.equal(page.$("#upgradeStatusWait").css("display") !== "none", status === "End");
    });
}

test("the wait before the restart is told in the page's language and ends with the restart", async () => {
    const page = await upgradePage({ language: "it-IT" });
    page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
    page.$("#file_mhx").trigger("change");
    page.$("#upgrade")[0].click();
    page.serial.timeout.emit("Wait read response timeout");
    page.serial.progress.emit("End______1");
    assert.equal(page.$("#upgradeStatusWait").text(),
        "Tutto il firmware è arrivato all'unità: ora lo memorizza, poi viene riavviata. Ci vuole qualche secondo.");
    page.serial.response.emit("Rebooting");
    assert.equal(page.$("#upgradeStatusWait").css("display"), "none");
    assert.equal(page.status(), "Firmware inviato: l'unità si riavvia");
});

// The firmware sent is no success yet: the unit has to answer with it.
const FINALS = [
    { signal: "response", text: "Rebooting", status: "Firmware sent: the unit restarts", alert: null },
    { signal: "error", text: "Communication error", status: "Communication error", alert: "#command_sent_error" },
    { signal: "error", text: "<b>Sync</b> failed", status: "<b>Sync</b> failed", alert: "#command_sent_error" },
];

for (const { signal, text, status, alert } of FINALS) {
    test(`the final ${signal} "${text}" becomes the status as text, the bar keeps its width`, async () => {
        const page = await upgradePage();
        page.choose("/fw/tr850.mhx");
        page.upgrade();
        page.serial.progress.emit("Download______0.5");
        page.serial[signal].emit(text);
        assert.equal(page.status(), status);
        assert.equal(page.$("#upgradeStatus b").length, 0);
        assert.equal(page.bar(), "50%");
        assert.equal(page.$("#command_sent_ok").css("display"), "none");
        if (alert !== null) {
            assert.equal(page.$(alert).css("display") !== "none", true);
        }
    });
}

// The image opened when it was chosen, and no longer does when it is sent.
test("a failure before any progress shows its text", async () => {
    const page = await upgradePage();
    page.choose("/fw/tr850.mhx");
    page.upgrade();
    assert.deepEqual(page.serial.sent(), [READ, "_upgrade_fw /fw/tr850.mhx"]);
    page.serial.error.emit("Can't open file");
    assert.equal(page.rowShown(), true);
    assert.equal(page.status(), "Can't open file");
    assert.equal(page.bar(), "0%");
});

// Native texts show as they come, but for those the page has words for in every language.
for (const [language, shown] of [["en-US", "Firmware upgrade stopped"], ["it-IT", "Aggiornamento del firmware interrotto"],
    ["de-DE", "Firmware-Aktualisierung abgebrochen"]]) {
    test(`a stopped upgrade says so in ${language}`, async () => {
        const page = await upgradePage();
        page.$(`#lang_${language.slice(0, 2)}`).trigger("click");
        page.choose("/fw/tr850.mhx");
        page.upgrade();
        page.serial.error.emit("Firmware upgrade stopped");
        assert.equal(page.status(), shown);
    });
}

test("a second click while the upgrade runs shows the link's refusal and sends nothing", async () => {
    const page = await upgradePage();
    page.choose("/fw/tr850.mhx");
    page.upgrade();
    page.serial.progress.emit("Download______0.5");
    page.$("#upgrade")[0].click();
    assert.equal(page.status(), "An another command is already in progress");
    assert.equal(page.serial.sent().length, 2);
    page.serial.response.emit("Rebooting");
    assert.equal(page.status(), "Firmware sent: the unit restarts");
});

const WRITTEN = {
    name: "TESTUNIT_2026-12-15_10-00-00.json",
    path: "/home/tech/.local/share/pelinor3/upgrade-backups/TESTUNIT_2026-12-15_10-00-00.json",
    error: "",
};

// The page with a stored model that belongs to another unit, read earlier: the unit being
// upgraded answers the read with FULL_BODY (or `answer` says otherwise: null for silence).
// The backups the main window is asked to keep and the transactions go to one list, in order.
async function upgradeWithBackup({ written = WRITTEN, answer } = {}) {
    const order = [];
    const mainWindow = {
        ...imageChecks(),
        saveUpgradeBackup(unitName, text) {
            order.push(["backup", unitName, JSON.parse(text)]);
            return written;
        },
    };
    const styleSheets = ["resources/css/dravik.css"];
    const earlier = { ...FULL_MODEL, nome: "EARLIER", numero: "+0999", versione: { hw: "2.0", fw: "1.9.0", lang: "IT" } };
    const page = await openPage("upgrade.html", { model: earlier, mainWindow, styleSheets });
    const transaction = page.serial.transaction;
    page.serial.transaction = (...args) => {
        order.push(["transaction", args[2]]);
        return transaction(...args);
    };
    page.order = order;
    page.status = () => page.$("#upgradeStatus").text();
    page.shown = (selector) => page.$(selector).css("display") !== "none";
    page.answerRead = (text) => {
        if (text === null) {
            page.serial.timeout.emit("Wait read response timeout");
        } else {
            page.serial.response.emit(text);
        }
    };
    page.start = () => {
        page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
        page.$("#file_mhx").trigger("change");
        page.$("#upgrade")[0].click();
        page.answerRead(answer === undefined ? reply(FULL_BODY) : answer);
    };
    return page;
}

test("the unit being upgraded is read and kept, in the Backup tab's format, before the request; the row names it", async () => {
    const page = await upgradeWithBackup();
    const before = new Date();
    page.start();
    assert.deepEqual(page.order.map((entry) => entry[0]), ["transaction", "backup", "transaction"]);
    assert.equal(page.order[0][1], READ);
    const [, unitName, backup] = page.order[1];
    assert.equal(unitName, "TESTUNIT");
    assert.equal(page.window.BackupFile.read(JSON.stringify(backup)).problem, undefined);
    assert.deepEqual(backup.unit, { nome: "TESTUNIT", numero: "+0001", fw: "2.1.0", hw: "2.0", lang: "IT" });
    const made = page.window.BackupFile.make(page.window.TR850._readConfiguration(reply(FULL_BODY)).model, new Date());
    assert.deepEqual(backup.configuration, JSON.parse(JSON.stringify(made.configuration)));
    assert.equal(page.order[2][1], "_upgrade_fw /fw/tr850.mhx");
    const time = page.$("#upgradeBackupTime").text();
    assert.match(time, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    assert.ok(Math.abs(new Date(time.replace(" ", "T")) - before) < 2000, time);
    assert.equal(page.$("#upgradeBackupSaved").text(),
        `Configuration of TESTUNIT (Phone number +0001, Software version 2.1.0), read at ${time}, saved to ${WRITTEN.path}`);
    assert.equal(page.window.TR850.tr850.nome, "EARLIER", "the read leaves the stored model alone");
    assert.equal(page.shown("#restoreAfterUpgradeRow"), false);
});

const ENDINGS = [
    { signal: "response", text: "Rebooting", status: "Firmware sent: the unit restarts", offered: true },
    { signal: "error", text: "Sync failed", status: "Sync failed", offered: false },
];

for (const { signal, text, status, offered } of ENDINGS) {
    test(`after "${text}" the restore of the backup is ${offered ? "" : "not "}offered`, async () => {
        const page = await upgradeWithBackup();
        page.start();
        page.serial.progress.emit("Download______0.5");
        page.serial[signal].emit(text);
        assert.equal(page.status(), status);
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
    assert.deepEqual(page.order.map((entry) => entry[0]), ["transaction", "backup"]);
    assert.equal(page.status(), "The configuration could not be saved, so the upgrade was not started: " + error);
    assert.equal(page.shown("#upgradeBackupRow"), false);
    assert.equal(page.shown("#command_sent_error"), false);
    assert.equal(page.window.SL.busy(), false);
});

test("a unit that does not answer is upgraded without a backup, never with the stored model's, and the page says why", async () => {
    const page = await upgradeWithBackup({ answer: null });
    page.start();
    assert.deepEqual(page.order, [["transaction", READ], ["transaction", "_upgrade_fw /fw/tr850.mhx"]]);
    assert.equal(page.shown("#upgradeBackupNone"), true);
    assert.equal(page.shown("#upgradeBackupSaved"), false);
    assert.equal(page.$("#upgradeBackupNone").text(),
        "The unit did not answer, so no backup was taken; the upgrade goes ahead without one: Wait read response timeout");
    assert.equal(page.shown("#command_sent_error"), false, "the read's failure is no alert of its own");
    page.serial.response.emit("Rebooting");
    assert.equal(page.shown("#restoreAfterUpgradeRow"), false);
});

test("a second click while the upgrade runs keeps no second backup, and the first is offered", async () => {
    const page = await upgradeWithBackup();
    page.start();
    page.$("#upgrade")[0].click();
    assert.equal(page.status(), "An another command is already in progress");
    assert.deepEqual(page.order.map((entry) => entry[0]), ["transaction", "backup", "transaction"]);
    page.serial.response.emit("Rebooting");
    assert.equal(page.shown("#restoreAfterUpgradeRow"), true);
});

// After "Rebooting" the unit is read again once it answers: the versions before and after.
const AFTER = [
    { name: "a new version", answers: [dumpWithVersion("2.2.0")], shown: "2.1.0 \u2192 2.2.0", same: false },
    { name: "the same version", answers: [dumpWithVersion("2.1.0")], shown: "2.1.0 \u2192 2.1.0", same: true },
    { name: "a new version once the unit is back", answers: [null, null, dumpWithVersion("2.2.0")], shown: "2.1.0 \u2192 2.2.0", same: false },
];

for (const { name, answers, shown, same } of AFTER) {
    test(`after "Rebooting", ${name} shows as ${same ? "a warning" : "the upgrade's outcome"}`, async () => {
        const page = await upgradeWithBackup();
        page.window.Upgrade.unitReturnPollMs = 1;
        // The unit's port comes back under another name.
        page.serial.usbPort = "/dev/ttyACM1";
        page.start();
        page.serial.response.emit("Rebooting");
        assert.equal(page.shown("#upgradeVersionWaiting"), true);
        for (const answer of answers) {
            assert.equal(page.order[page.order.length - 1][1], READ);
            const reads = page.order.length;
            page.answerRead(answer);
            if (answer === null) {
                await settle(page.window);
                // The page's next look, queued just now for the same time, runs before this.
                await settle(page.window, page.window.Upgrade.unitReturnPollMs);
                assert.equal(page.order.length, reads + 1, "tried again");
            }
        }
        assert.equal(page.shown("#upgradeVersionWaiting"), false);
        assert.equal(page.$("#upgradeVersions").text(), shown);
        assert.equal(page.shown("#upgradeVersionSame"), same);
        assert.equal(page.shown("#command_sent_ok"), !same);
        assert.equal(page.shown("#upgradeUnitGone"), false);
        assert.equal(page.window.TR850.tr850.versione.fw, shown.split(" ").pop(), "the model is the unit's again");
        // Over USB the unit's port was looked up before each try, and the reads went to it.
        const lookups = page.serial.calls.filter((call) => call[0] === "configurePort");
        assert.equal(lookups.length, answers.length);
        const last = page.serial.calls.filter((call) => call[0] === "transaction").pop();
        assert.equal(last[1], "/dev/ttyACM1");
    });
}

test("a unit that does not answer within the limit after the upgrade is said to be gone", async () => {
    const page = await upgradeWithBackup();
    page.window.Upgrade.unitReturnLimitMs = 0;
    page.start();
    page.serial.response.emit("Rebooting");
    page.answerRead(null);
    await settle(page.window);
    assert.equal(page.shown("#upgradeVersionWaiting"), false);
    assert.equal(page.shown("#upgradeVersions"), false);
    assert.equal(page.order.filter((entry) => entry[1] === READ).length, 2);
    // One outcome: what is known and what to do; nothing green, no status line beside it.
    assert.equal(page.shown("#upgradeUnitGone"), true);
    assert.match(page.$("#upgradeUnitGone").text(), /^The firmware was sent and the unit was told to restart, but it has not answered since/);
    assert.equal(page.shown("#command_sent_ok"), false);
    assert.equal(page.shown("#upgradeStatusRow"), false);
    // The unit's old firmware no longer shows in the top bar as connected.
    assert.equal(page.window.localStorage.getItem("tr850"), null);
    assert.equal(page.$("#unitStatusUnit").text(), "");
});

// One upgrade at a time in the program: another page's shows here, and none starts beside it.
test("a page opened while another page's upgrade runs shows it and starts none", async () => {
    const page = await upgradeWithBackup();
    page.window.Upgrade.upgradeStatePollMs = 1;
    page.serial.upgrade = { running: true, progress: "Download______0.25", outcome: "" };
    page.window.Upgrade._followRunning();
    assert.equal(page.status(), "Download");
    assert.equal(page.$("#upgradeStatusBar .bar")[0].style.width, "25%");
    page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
    page.$("#file_mhx").trigger("change");
    page.$("#upgrade")[0].click();
    assert.deepEqual(page.order, [], "nothing is read or sent");
    assert.equal(page.status(), "A firmware upgrade is running: it is shown here until it ends. Only one upgrade runs at a time.");
    page.serial.upgrade = { running: false, progress: "", outcome: "Rebooting" };
    await settle(page.window, 5);
    assert.equal(page.status(), "The upgrade that was running has ended: Rebooting");
});

test("leaving the page while the upgrade runs asks first", async () => {
    const page = await upgradeWithBackup();
    page.start();
    page.serial.upgrade = { running: true, progress: "Download______0.5", outcome: "" };
    const link = page.$("a[href='backup.html']").first();
    let followed = false;
    // After the page's own handler: it runs only for a link the page lets go.
    page.$(page.window.document).on("click", "a[href]", (event) => {
        followed = !event.isDefaultPrevented();
        event.preventDefault();
    });
    link[0].click();
    assert.equal(followed, false, "the link waits for the answer");
    assert.equal(page.$("#upgradeLeaveModal").hasClass("in") || page.$("#upgradeLeaveModal").css("display") !== "none", true);
    page.serial.upgrade = { running: false, progress: "", outcome: "Rebooting" };
    link[0].click();
    assert.equal(followed, true, "once over, links go as ever");
});

test("the backup taken before the upgrade is offered on the Backup tab from the moment it is written", async () => {
    const page = await upgradeWithBackup();
    page.start();
    assert.equal(page.window.localStorage.getItem("upgradeBackup"), WRITTEN.name);
});

// How the page goes on from the native check of the chosen image, made when it is chosen and
// again when Upgrade is clicked. A format the tool cannot check is asked about, and nothing
// reaches the unit meanwhile; an image refused, or one that does not open, leaves Upgrade
// disabled; any other goes the usual way.
const UNCHECKED = { format: "unknown", refusal: "", digest: "9a8b7c", error: "" };
const VERDICTS = [
    { name: "Intel HEX", verdict: { format: "intel-hex", refusal: "", digest: "01", error: "" }, asked: false },
    { name: "S-records", verdict: { format: "s-record", refusal: "", digest: "02", error: "" }, asked: false },
    { name: "a damaged S-record", verdict: { format: "s-record", refusal: "line 3: checksum", digest: "03", error: "" }, refused: true },
    { name: "an empty file", verdict: { format: "unknown", refusal: "empty file", digest: "04", error: "" }, refused: true },
    { name: "a file that does not open", verdict: { format: "", refusal: "", digest: "", error: "Can't open file" }, refused: true },
    { name: "a format the tool cannot check", verdict: UNCHECKED, asked: true },
];

for (const { name, verdict, asked = false, refused = false } of VERDICTS) {
    const outcome = asked ? "asked about first" : refused ? "not sent at all" : "sent as checked";
    test(`an image checked as ${name} is ${outcome}`, async () => {
        const path = "/fw/<b>tr850</b>.mhx";
        const page = await upgradePage({ images: { [path]: verdict } });
        page.choose(path);
        page.$("#upgrade")[0].click();
        if (refused) {
            assert.equal(page.$("#upgrade").prop("disabled"), true);
            assert.deepEqual(page.checks.checked, [path]);
            assert.deepEqual(page.serial.sent(), []);
            return;
        }
        assert.deepEqual(page.checks.checked, [path, path]);
        assert.equal(page.$("#upgradeUncheckedRow").css("display") !== "none", asked);
        if (asked) {
            assert.deepEqual(page.serial.sent(), []);
            assert.equal(page.$("#upgradeUncheckedFile").text(), path);
            assert.equal(page.$("#upgradeUncheckedFile b").length, 0);
            assert.equal(page.window.SL.busy(), false);
            return;
        }
        assert.deepEqual(page.serial.sent(), [READ]);
        page.serial.timeout.emit("Wait read response timeout");
        assert.deepEqual(page.serial.sent(), [READ, "_upgrade_fw " + path]);
    });
}

// The page with an image of a format the tool cannot check chosen, and Upgrade clicked.
async function askedAboutAnUncheckedImage(options = {}) {
    const path = "C:\\fw dir\\tr850.bin";
    const page = await upgradePage({ ...options, images: { [path]: UNCHECKED } });
    page.path = path;
    page.choose(path);
    page.$("#upgrade")[0].click();
    page.asked = () => page.$("#upgradeUncheckedRow").css("display") !== "none";
    assert.equal(page.asked(), true);
    return page;
}

test("sent unchecked once the technician chooses so, by the form that names what was shown", async () => {
    const page = await askedAboutAnUncheckedImage();
    // A later check would see other bytes: the request names those that were shown.
    page.checks.images[page.path] = { ...UNCHECKED, digest: "ffff" };
    page.$("#upgradeSendUnchecked")[0].click();
    assert.equal(page.asked(), false);
    assert.deepEqual(page.serial.sent(), [READ]);
    page.serial.timeout.emit("Wait read response timeout");
    assert.deepEqual(page.serial.sent(), [READ, "_upgrade_fw_unchecked 9a8b7c " + page.path]);
    page.serial.progress.emit("Download______0.5");
    page.serial.response.emit("Rebooting");
    assert.equal(page.status(), "Firmware sent: the unit restarts");
});

const NOT_SENT = [
    { name: "Cancel", act: (page) => page.$("#upgradeCancelUnchecked")[0].click() },
    // The choice was about the file shown: another file chosen drops it.
    { name: "another file chosen", act: (page) => page.choose("/fw/other.mhx") },
];

for (const { name, act } of NOT_SENT) {
    test(`after ${name}, the image asked about is not sent`, async () => {
        const page = await askedAboutAnUncheckedImage();
        act(page);
        assert.equal(page.asked(), false);
        page.$("#upgradeSendUnchecked")[0].click();
        assert.deepEqual(page.serial.sent(), []);
        assert.equal(page.window.SL.busy(), false);
    });
}

test("a click on Upgrade while asked checks the image again and asks again", async () => {
    const page = await askedAboutAnUncheckedImage();
    page.$("#upgrade")[0].click();
    // Once when it was chosen, once at each click.
    assert.deepEqual(page.checks.checked, [page.path, page.path, page.path]);
    assert.equal(page.asked(), true);
    assert.deepEqual(page.serial.sent(), []);
});

for (const [language, question, button] of [
    ["it-IT", /^Il programma non può controllare questo file: non è né Intel HEX né Motorola S-record\./, "Invia senza controllo"],
    ["de-DE", /^Das Programm kann diese Datei nicht prüfen: Sie ist weder Intel HEX noch Motorola S-Record\./, "Ungeprüft senden"],
]) {
    test(`the question about an unchecked image is asked in ${language}`, async () => {
        const page = await askedAboutAnUncheckedImage({ language });
        assert.match(page.$("#upgradeUnchecked p").first().text(), question);
        assert.equal(page.$("#upgradeSendUnchecked").text(), button);
    });
}

// The worker's refusals of an image, in the page's words.
const IMAGE_REFUSALS = [
    { code: "upgrade_image_unchecked", text: "The firmware file /fw/a.bin is neither Intel HEX nor Motorola S-records, so the tool cannot check it: nothing was sent. Choose Upgrade again to decide whether to send it unchecked." },
    { code: "upgrade_image_changed", text: "The firmware file /fw/a.bin changed after it was chosen to be sent unchecked: nothing was sent. Choose Upgrade again to have it looked at anew." },
];

for (const { code, text } of IMAGE_REFUSALS) {
    test(`the worker's refusal ${code} is said in words`, async () => {
        const page = await upgradePage();
        page.choose("/fw/a.bin");
        page.upgrade();
        page.serial.failure.emit({ code, parameters: { path: "/fw/a.bin" } });
        page.serial.error.emit("Image refused: ...");
        assert.equal(page.status(), text);
    });
}

const RS232 = JSON.stringify({
    speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS0", isUSB: false,
});
const PROBE = "_probe_bootloader";
const BOOTLOADER_PORT = "The unit's port shows its bootloader, so there is no configuration to read and no backup was taken; the upgrade goes ahead without one.";
const BOOTLOADER_PROMPT = "The unit answered with its bootloader's prompt: it is in its bootloader, so there is no configuration to read and no backup was taken; the upgrade goes ahead without one.";

// A unit already in its bootloader gets no text frame: over USB its port shows it, over
// RS-232 a lone escape byte (the probe) goes first and its bootloader answers with its prompt.
// `probe` answers the probe: { end, text } for a reply, { error } for a line that did not open.
const IN_BOOTLOADER = [
    { name: "USB, the port shows the bootloader", conf: STORED, state: "bootloader", probe: null,
        sent: ["_upgrade_fw /fw/tr850.mhx"], shown: "#upgradeBackupBootloader", text: BOOTLOADER_PORT },
    { name: "RS-232, the bootloader's prompt answers", conf: RS232, state: "present", probe: { end: "prompt", text: ">" },
        sent: [PROBE, "_upgrade_fw /fw/tr850.mhx"], shown: "#upgradeBackupBootloader", text: BOOTLOADER_PROMPT },
    { name: "RS-232, the firmware answers nothing", conf: RS232, state: "present", probe: { end: "window", text: "" },
        sent: [PROBE, READ, "_upgrade_fw /fw/tr850.mhx"], shown: "#upgradeBackupSaved", text: null },
    { name: "RS-232, the line does not open", conf: RS232, state: "present", probe: { error: "Can't open ttyS0, error code 2" },
        sent: [PROBE, "_upgrade_fw /fw/tr850.mhx"], shown: "#upgradeBackupNone",
        text: "The unit did not answer, so no backup was taken; the upgrade goes ahead without one: Can't open ttyS0, error code 2" },
    { name: "USB, the unit's own port", conf: STORED, state: "present", probe: null,
        sent: [READ, "_upgrade_fw /fw/tr850.mhx"], shown: "#upgradeBackupSaved", text: null },
];

for (const { name, conf, state, probe, sent, shown, text } of IN_BOOTLOADER) {
    test(`before the upgrade: ${name}`, async () => {
        const page = await upgradeWithBackup();
        page.window.localStorage.setItem("serialPortConf", conf);
        page.serial.status = { state, port: "ttyACM0", location: "/dev/ttyACM0" };
        page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
        page.$("#file_mhx").trigger("change");
        page.$("#upgrade")[0].click();
        if (probe !== null) {
            assert.deepEqual(page.serial.sent(), [PROBE]);
            if (probe.error) {
                page.serial.error.emit(probe.error);
            } else {
                page.serial.replyEnd.emit({ end: probe.end });
                page.serial.response.emit(probe.text);
            }
        }
        if (sent.includes(READ)) {
            page.answerRead(reply(FULL_BODY));
        }
        assert.deepEqual(page.serial.sent(), sent);
        for (const row of ["#upgradeBackupSaved", "#upgradeBackupNone", "#upgradeBackupBootloader"]) {
            assert.equal(page.shown(row), row === shown, row);
        }
        if (text !== null) {
            assert.equal(page.$(shown).text(), text);
        }
        assert.equal(page.shown("#command_sent_ok"), false, "the probe's answer is no alert of its own");
        assert.equal(page.shown("#command_sent_error"), false);
        page.serial.progress.emit("Please power off and power on the device______0");
        assert.equal(page.status(), "Please power off and power on the device");
    });
}

test("the bootloader's prompt is told in the page's language, and again after a switch", async () => {
    const page = await upgradeWithBackup();
    page.window.localStorage.setItem("serialPortConf", RS232);
    page.$("#lang_it").trigger("click");
    page.window.QWebPageCustomFilePath = "/fw/tr850.mhx";
    page.$("#file_mhx").trigger("change");
    page.$("#upgrade")[0].click();
    page.serial.replyEnd.emit({ end: "prompt" });
    page.serial.response.emit(">");
    assert.match(page.$("#upgradeBackupBootloader").text(), /^L'unità ha risposto con il prompt del suo bootloader/);
    page.$("#lang_de").trigger("click");
    assert.match(page.$("#upgradeBackupBootloader").text(), /^Das Gerät hat mit der Eingabeaufforderung seines Bootloaders geantwortet/);
});

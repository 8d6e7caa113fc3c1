"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage } = require("./harness");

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
    const sent = page.serial.calls.filter((c) => c[0] === "transaction").map((c) => c[3]);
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
    assert.deepEqual(page.serial.calls.filter((c) => c[0] === "transaction").map((c) => c[3]), ["_upgrade_fw "]);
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
    assert.equal(page.serial.calls.filter((c) => c[0] === "transaction").length, 1);
    page.serial.response.emit("Rebooting");
    assert.equal(page.status(), "Rebooting");
});

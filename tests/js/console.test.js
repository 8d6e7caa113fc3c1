// The console page's own logic on jsdom: how a message becomes a log row, and how a typed
// command is sent.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, FakeSignal } = require("./harness");

async function loadConsole(options = {}) {
    const page = await loadPage({ page: "console.html", mainWindow: { langChanged: new FakeSignal() }, ...options });
    const rows = () => Array.from(page.$("#serialLogsTable tr"), (tr) => Array.from(tr.cells, (td) => td.innerHTML));
    return { ...page, rows };
}

// [what the unit or the tool said, the message cell's markup]
const MESSAGES = [
    ["OK\r\n", "OK<br>"],
    ["\r\nCOMANDO [STATO] ESEGUITO\r\n", "COMANDO [STATO] ESEGUITO<br>"],
    ["A\r\n\r\nB\n\rC", "A<br>B<br>C"],
    ["\n\n", ""],
    ["", ""],
    ["<b>1</b> & 2", "&lt;b&gt;1&lt;/b&gt; &amp; 2"],
    ["CMD:DEVCONF $$$$\r\n1/$$$$\r\nUNIT'+39\r\n", "CMD:DEVCONF $$$$\r\n1/$$$$\r\nUNIT'+39\r\n"],
];

for (const [text, markup] of MESSAGES) {
    test(`the reply ${JSON.stringify(text)} is logged as ${JSON.stringify(markup)}`, async () => {
        const { serial, rows } = await loadConsole();
        serial.response.emit(text);
        const [row] = rows();
        assert.equal(row.length, 3);
        assert.equal(row[1], "TR850");
        assert.equal(row[2], markup);
    });
}

test("each signal has its sender; progress and the port name are not logged", async () => {
    const { serial, rows } = await loadConsole();
    serial.sending.emit("NOME **** CASA");
    serial.progress.emit("Erasing______0.1");
    serial.signalSetPortName.emit("/dev/ttyACM0");
    serial.response.emit("OK");
    serial.timeout.emit("Wait read response timeout 10:00:00.");
    serial.error.emit("Can't open , error code 2");
    assert.deepEqual(rows().map((row) => [row[1], row[2]]), [
        ["Pelinor 3", "NOME **** CASA"],
        ["TR850", "OK"],
        ["TR850", "Wait read response timeout 10:00:00."],
        ["TR850", "Can't open , error code 2"],
    ]);
});

test("the unit's text between exchanges is logged as the unit's", async () => {
    const { serial, rows } = await loadConsole();
    serial.unitText.emit("USB_Ready\r\n");
    serial.sending.emit("STATO");
    assert.deepEqual(rows().map((row) => [row[1], row[2]]), [
        ["TR850", "USB_Ready<br>"],
        ["Pelinor 3", "STATO"],
    ]);
});

test("the console keeps the latest rows and says that older ones were dropped", async () => {
    const { window, $, serial, rows } = await loadConsole();
    assert.equal(window.ConsolePage.maxRows, 2000);
    // The same rule with a few rows, so that the test stays quick.
    const kept = 5;
    window.ConsolePage.maxRows = kept;
    for (let i = 0; i < kept; i++) {
        serial.sending.emit(`ON ${i}`);
    }
    assert.equal(rows().length, kept);
    assert.equal($("#consoleRowsDropped").css("display"), "none", "nothing dropped yet");
    serial.sending.emit("OFF 1");
    serial.response.emit("DONE");
    const all = rows();
    assert.deepEqual(all.map((row) => row[2]), ["ON 2", "ON 3", "ON 4", "OFF 1", "DONE"]);
    assert.notEqual($("#consoleRowsDropped").css("display"), "none");
    assert.equal($("#consoleRowsDropped").text(), "Older rows were dropped: the console keeps only the latest ones.");
});

test("the time of day is cut at its first blank", async () => {
    const { window, serial, rows } = await loadConsole();
    window.Date.prototype.toLocaleTimeString = () => "3:04:05 PM";
    serial.response.emit("OK");
    assert.equal(rows()[0][0], "3:04:05");
});

// What the send button does with the typed text: [typed, what is sent].
const SENDS = [
    ["STATO", ["STATO"]],
    ["", []],
];

for (const [typed, sent] of SENDS) {
    test(`the send button with ${JSON.stringify(typed)} sends ${JSON.stringify(sent)} and empties the input`, async () => {
        const { $, serial } = await loadConsole();
        $("#sendMessageText").val(typed);
        $("#sendMessageButton").trigger("click");
        assert.deepEqual(serial.sent(), sent);
        assert.equal($("#sendMessageText").val(), "");
    });
}

test("Enter in the command line sends; other keys do not", async () => {
    const { window, $, serial } = await loadConsole();
    $("#sendMessageText").val("STATO");
    $("#sendMessageText").trigger(window.jQuery.Event("keypress", { which: 65 }));
    assert.deepEqual(serial.sent(), []);
    $("#sendMessageText").trigger(window.jQuery.Event("keypress", { which: 13 }));
    assert.deepEqual(serial.sent(), ["STATO"]);
});

test("the main page's alerts are off while a console command is pending, also past a refused second one", async () => {
    const { window, $, serial } = await loadConsole();
    const alertsOff = () => window.localStorage.getItem("disableCommAlert") === "true";
    $("#sendMessageText").val("STATO");
    $("#sendMessageButton").trigger("click");
    assert.ok(alertsOff());
    $("#sendMessageText").val("ON 1");
    $("#sendMessageButton").trigger("click");
    assert.equal(serial.sent().length, 1, "the second is refused");
    assert.ok(alertsOff(), "the refusal leaves the first one's switch");
    serial.timeout.emit("Wait read response timeout 10:00:00.");
    assert.ok(!alertsOff());
});

test("the language follows the console window's langChanged", async () => {
    const { $, mainWindow } = await loadConsole({ language: "en-US" });
    assert.deepEqual(Array.from($("#serialLogs th"), (th) => th.textContent), ["Time", "Sender", "Message"]);
    mainWindow.langChanged.emit("it-IT");
    assert.deepEqual(Array.from($("#serialLogs th"), (th) => th.textContent), ["Ora", "Mittente", "Messaggio"]);
    assert.equal($("#sendMessageButton").val(), "Invia");
});

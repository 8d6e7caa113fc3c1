// The console page's own logic on jsdom: how a message becomes a log row, and how a typed
// command is sent.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, FakeSignal } = require("./harness");

// The window's mask of a command's password, for the commands these tests send: the native
// one hides the word after a configuration command's word.
const maskedCommand = (command) => command.replace(/^((?:NOME|CENTRO|NUMERO|ALLARMEAI) )\S+/, "$1****");

async function loadConsole(options = {}) {
    const page = await loadPage({ page: "console.html", mainWindow: { langChanged: new FakeSignal(), maskedCommand }, ...options });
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

test("a row shows its time of day on 24 hours, whatever the locale, and holds its date", async () => {
    const { window, $, serial, rows } = await loadConsole();
    window.Date.prototype.toLocaleTimeString = () => "3:04:05 PM";
    for (const [[hours, minutes, seconds], time] of [[[15, 4, 5], "15:04:05"], [[0, 0, 9], "00:00:09"], [[9, 30, 0], "09:30:00"]]) {
        window.ConsolePage.now = () => new window.Date(2027, 0, 3, hours, minutes, seconds);
        serial.response.emit("OK");
        assert.equal(rows().at(-1)[0], time);
        assert.equal($("#serialLogsTable tr").last()[0].cells[0].title, `2027-01-03 ${time}`);
    }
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

// A console whose window answers the file dialogs from `files` (what openTextFile gives, in
// turn) and records what it saves and copies.
async function loadConsoleWithFiles(files = [], savedPath = "/home/tech/console.txt") {
    const calls = { saved: [], copied: [] };
    const mainWindow = {
        langChanged: new FakeSignal(),
        saveTextFile(name, text) {
            calls.saved.push([name, text]);
            return { path: savedPath, error: "" };
        },
        openTextFile() {
            return files.shift();
        },
        copyToClipboard(text) {
            calls.copied.push(text);
        },
        maskedCommand,
    };
    const page = await loadConsole({ mainWindow, language: "en-US" });
    page.window.ConsolePage.now = () => new page.window.Date(2027, 0, 3, 10, 0, 0);
    return { ...page, calls, status: () => page.$("#consoleStatus").text() };
}

function alertsOff(page) {
    return page.window.localStorage.getItem("disableCommAlert") === "true";
}

function pressKey(page, key) {
    page.$("#sendMessageText").trigger(page.window.jQuery.Event("keydown", { which: key }));
}
const UP = 38;
const DOWN = 40;

test("Up and Down walk through the commands sent, stopping at the oldest and past the newest at the line being typed", async () => {
    const page = await loadConsoleWithFiles();
    const { $, serial } = page;
    for (const command of ["STATO", "ON 1", "ON 1", "OFF 1"]) {
        $("#sendMessageText").val(command);
        $("#sendMessageButton").trigger("click");
        serial.response.emit("OK");
    }
    // [key, what the command line then holds]
    const walk = [[UP, "OFF 1"], [UP, "ON 1"], [UP, "STATO"], [UP, "STATO"], [DOWN, "ON 1"], [DOWN, "OFF 1"], [DOWN, ""], [DOWN, ""], [UP, "OFF 1"]];
    for (const [key, shown] of walk) {
        pressKey(page, key);
        assert.equal($("#sendMessageText").val(), shown);
    }
    // A recalled command edited and sent with Enter goes as edited; the one recalled stays.
    $("#sendMessageText").val("OFF 2");
    $("#sendMessageText").trigger(page.window.jQuery.Event("keypress", { which: 13 }));
    assert.deepEqual(serial.sent(), ["STATO", "ON 1", "ON 1", "OFF 1", "OFF 2"]);
    serial.response.emit("OK");
    for (const shown of ["OFF 2", "OFF 1", "ON 1"]) {
        pressKey(page, UP);
        assert.equal($("#sendMessageText").val(), shown);
    }
    pressKey(page, 65);
    assert.equal($("#sendMessageText").val(), "ON 1", "other keys leave the line alone");
    // What was being typed comes back past the newest.
    pressKey(page, DOWN);
    pressKey(page, DOWN);
    pressKey(page, DOWN);
    $("#sendMessageText").val("OFF");
    pressKey(page, UP);
    assert.equal($("#sendMessageText").val(), "OFF 2");
    pressKey(page, DOWN);
    assert.equal($("#sendMessageText").val(), "OFF");
});

// [typed, what the console says]
const REFUSED_TYPED = [
    ["NOME 1234 L'UFFICIO", "Not sent: the command holds an apostrophe."],
    ["STATO\u0007", "Not sent: the command holds a control character."],
    ...["\u0085", "\u009b", "\u2028", "\u2029"].map((c) => [`NOME 1234 A${c}DEFAULT 1234`, "Not sent: the command holds a control character."]),
    ["ALLARMEAI 1234 1 A 900 H 10 1 1 " + "X".repeat(230), "Not sent: the command holds more than 256 characters, more than any command of the unit."],
];

test("a typed command with a control character or an apostrophe is not sent and stays in the command line", async () => {
    const { $, serial, status } = await loadConsoleWithFiles();
    for (const [typed, said] of REFUSED_TYPED) {
        $("#sendMessageText").val(typed);
        $("#sendMessageButton").trigger("click");
        assert.deepEqual(serial.sent(), []);
        assert.equal($("#sendMessageText").val(), typed);
        assert.equal(status(), said);
    }
});

const THOUSAND = Array.from({ length: 1000 }, (_, i) => `ON ${i}`).join("\n");

// [file text, the commands as [line, text], or the reason the file is refused]
const COMMAND_FILES = [
    ["STATO\r\n\r\n# the outputs\n  ON 1 \t\n#OFF 1\rOFF 2\n", [[1, "STATO"], [4, "ON 1"], [6, "OFF 2"]]],
    [THOUSAND, 1000],
    ["STATO\nNOME 1234 L'UFFICIO\nON 1", "line 2 holds an apostrophe"],
    ["STATO\nON\u00001", "line 2 holds a control character"],
    ["STATO\nON 1\u2028OFF 1", "line 2 holds a control character"],
    ["# one line of a megabyte\n" + "ON 1 ".repeat(200000), "line 2 holds more than 256 characters, more than any command of the unit"],
    [THOUSAND + "\n# one more:\nOFF 1", "it holds 1001 commands, more than 1000"],
    ["# nothing but comments\n\n   \n", "it holds no commands"],
];

test("a command file gives its commands with their lines, or the reason it is refused", async () => {
    const { window } = await loadConsoleWithFiles();
    for (const [text, expected] of COMMAND_FILES) {
        const name = JSON.stringify(text.slice(0, 40));
        // Made of this realm's objects, so that they compare with the expected ones.
        const parsed = JSON.parse(JSON.stringify(window.ConsolePage.parseCommandFile(text)));
        if (typeof expected === "string") {
            assert.deepEqual(parsed, { problem: expected }, name);
        } else if (typeof expected === "number") {
            assert.equal(parsed.commands.length, expected, name);
        } else {
            assert.deepEqual(parsed.commands.map((c) => [c.line, c.text]), expected, name);
        }
    }
});

// [what the open dialog gives, what the console says]
const REFUSED_FILES = [
    [{ path: "/f.txt", text: "STATO\nNOME 1234 L'UFFICIO", error: "" }, "The command file was not run and nothing was sent: line 2 holds an apostrophe."],
    [{ path: "/f.txt", text: THOUSAND + "\nOFF 1", error: "" }, "The command file was not run and nothing was sent: it holds 1001 commands, more than 1000."],
    [{ path: "/f.txt", error: "The file /f.txt holds 1048577 bytes, more than a command file can hold (1048576 bytes): it is no command file" },
        "The command file was not run and nothing was sent: The file /f.txt holds 1048577 bytes, more than a command file can hold (1048576 bytes): it is no command file."],
    [{ path: "", error: "" }, ""],
];

test("a command file refused, unreadable or not chosen sends nothing", async () => {
    const { $, serial, status } = await loadConsoleWithFiles(REFUSED_FILES.map(([opened]) => opened));
    for (const [opened, said] of REFUSED_FILES) {
        $("#consoleStatus").text("");
        $("#consoleRunFile").trigger("click");
        assert.deepEqual(serial.sent(), [], opened.path);
        assert.equal(status(), said, opened.path);
        assert.equal($("#consoleRun").css("display"), "none");
        assert.equal($("#consoleRunFile").prop("disabled"), false);
    }
});

test("a command file's commands go one at a time, each after the previous reply, with the progress shown", async () => {
    const page = await loadConsoleWithFiles([{ path: "/f.txt", text: "# setup\nSTATO\n\nON 1\nOFF 1\n", error: "" }]);
    const { $, serial, status } = page;
    $("#consoleRunFile").trigger("click");
    const progress = [];
    for (const [i, line] of [[1, 2], [2, 4], [3, 5]]) {
        assert.equal(serial.sent().length, i, "nothing goes before the reply");
        assert.ok(alertsOff(page));
        assert.equal($("#consoleRunFile").prop("disabled"), true);
        progress.push($("#consoleRunProgress").text());
        assert.notEqual($("#consoleRun").css("display"), "none");
        serial.sending.emit(serial.sent()[i - 1]);
        serial.replyEnd.emit({ end: "completion" });
        serial.response.emit(`OK ${line}`);
    }
    assert.deepEqual(serial.sent(), ["STATO", "ON 1", "OFF 1"]);
    assert.deepEqual(progress, ["Command 1 of 3 (line 2)", "Command 2 of 3 (line 4)", "Command 3 of 3 (line 5)"]);
    assert.equal($("#consoleRun").css("display"), "none");
    assert.equal(status(), "The command file ran: 3 commands sent, and the unit confirmed each with its completion text.");
    assert.equal($("#consoleStatus").hasClass("alert-success"), true);
    assert.ok(!alertsOff(page));
    assert.equal($("#consoleRunFile").prop("disabled"), false);
    assert.deepEqual(page.rows().map((row) => row[2]), ["STATO", "OK 2", "ON 1", "OK 4", "OFF 1", "OK 5"]);
});

// A reply alone is no confirmation: the unit may word a refusal as it likes.
test("a run names each command whose reply did not end at its completion text, with that reply", async () => {
    const { $, serial, status } = await loadConsoleWithFiles([{ path: "/f.txt", text: "NOME 1234 CASA\nON 7\nOFF 1\nSTATO\n", error: "" }]);
    $("#consoleRunFile").trigger("click");
    serial.replyEnd.emit({ end: "completion" });
    serial.response.emit("\r\n COMANDO [NOME] ESEGUITO\r\n");
    serial.replyEnd.emit({ end: "window" });
    serial.response.emit("\r\nPARAMETRI ERRATI\r\n");
    serial.replyEnd.emit({ end: "completion" });
    serial.response.emit("\r\n COMANDO [OFF] ESEGUITO\r\n");
    serial.response.emit("\r\nAI1: 12.5 V\r\n" + "DI1: 0\r\n".repeat(20));
    assert.equal(status(), "The command file ran: 4 commands sent; the unit confirmed 2 with its completion text. No completion text for: "
        + "line 2 (ON 7), which got \"PARAMETRI ERRATI\"; line 4 (STATO), which got \"AI1: 12.5 V DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: 0 DI1: ...\".");
    assert.equal($("#consoleStatus").hasClass("alert-success"), false);
    assert.equal($("#consoleStatus").hasClass("alert-info"), true);
});

// The status names commands as the log does: the password hidden.
test("a run's status hides the passwords of the commands it names", async () => {
    const file = (text) => ({ path: "/f.txt", text, error: "" });
    const { $, serial, status } = await loadConsoleWithFiles([file("NOME 1234 CASA\n"), file("CENTRO 1234 +39\n")]);
    $("#consoleRunFile").trigger("click");
    serial.response.emit("\r\nPASSWORD ERRATA\r\n");
    assert.equal(status(), "The command file ran: 1 commands sent; the unit confirmed 0 with its completion text. "
        + "No completion text for: line 1 (NOME **** CASA), which got \"PASSWORD ERRATA\".");
    $("#consoleRunFile").trigger("click");
    serial.error.emit("Can't open /dev/ttyS1, error code 2");
    assert.equal(status(), "The command file stopped at line 1 (CENTRO **** +39): Can't open /dev/ttyS1, error code 2");
    assert.ok(!status().includes("1234"));
});

test("a failed exchange stops the run and names its line; Stop lets the pending command end and sends no other", async () => {
    const file = () => ({ path: "/f.txt", text: "STATO\nON 1\nOFF 1\n", error: "" });
    const page = await loadConsoleWithFiles([file(), file()]);
    const { $, serial, status } = page;
    $("#consoleRunFile").trigger("click");
    serial.response.emit("OK");
    serial.timeout.emit("Wait read response timeout 10:00:00.");
    assert.deepEqual(serial.sent(), ["STATO", "ON 1"]);
    assert.equal(status(), "The command file stopped at line 2 (ON 1): Wait read response timeout 10:00:00.");
    assert.equal($("#consoleStatus").hasClass("alert-error"), true);
    assert.ok(!alertsOff(page));

    $("#consoleRunFile").trigger("click");
    serial.response.emit("OK");
    $("#consoleStop").trigger("click");
    assert.deepEqual(serial.sent().slice(2), ["STATO", "ON 1"]);
    serial.response.emit("OK");
    assert.deepEqual(serial.sent().slice(2), ["STATO", "ON 1"]);
    assert.equal(status(), "Stopped before line 3: 2 of 3 commands sent.");
    assert.equal($("#consoleRun").css("display"), "none");
    assert.ok(!alertsOff(page));
});

test("the find field shows the rows holding its text, whatever the case, rows logged later too", async () => {
    const { $, serial } = await loadConsoleWithFiles();
    serial.sending.emit("STATO");
    serial.response.emit("\r\nUSCITA 1 ON\r\nUSCITA 2 OFF\r\n");
    serial.sending.emit("ON 1");
    const shown = () => Array.from($("#serialLogsTable tr").filter((i, tr) => tr.style.display !== "none"), (tr) => tr.cells[2].textContent);
    $("#consoleFind").val("onuscita").trigger("input");
    assert.deepEqual(shown(), [], "the lines of a message are apart");
    $("#consoleFind").val("uscita 2").trigger("input");
    assert.deepEqual(shown(), ["USCITA 1 ONUSCITA 2 OFF"]);
    serial.response.emit("USCITA 2 ON");
    serial.response.emit("OK");
    assert.deepEqual(shown(), ["USCITA 1 ONUSCITA 2 OFF", "USCITA 2 ON"]);
    $("#consoleFind").val("pelinor").trigger("input");
    assert.deepEqual(shown(), ["STATO", "ON 1"]);
    $("#consoleFind").val("").trigger("input");
    assert.equal(shown().length, 5);
});

test("the find field says how many rows match and marks them and the text found, as rows come and go", async () => {
    const { window, $, serial, mainWindow } = await loadConsoleWithFiles();
    const count = () => $("#consoleFindCount").text();
    const hits = () => Array.from($("#serialLogsTable mark.consoleHit"), (mark) => mark.textContent);
    const marked = () => $("#serialLogsTable tr.consoleMatch").length;
    serial.sending.emit("STATO");
    serial.response.emit("\r\nUSCITA 1 ON\r\nUSCITA 2 OFF\r\n");
    serial.sending.emit("ON 1");
    assert.equal(count(), "", "nothing while the field is empty");
    $("#consoleFind").val("on").trigger("input");
    assert.equal(count(), "2 of 3 rows");
    assert.deepEqual(hits(), ["ON", "ON"], "every place, whatever the case, the sender's name left out");
    assert.equal(marked(), 2);
    assert.equal($("#serialLogsTable tr")[1].cells[2].textContent, "USCITA 1 ONUSCITA 2 OFF", "the marks keep the text");
    serial.response.emit("<on>");
    assert.equal(count(), "3 of 4 rows");
    assert.equal($("#serialLogsTable tr").last()[0].cells[2].innerHTML, "&lt;<mark class=\"consoleHit\">on</mark>&gt;");
    $("#consoleFind").val("uscita 1").trigger("input");
    assert.equal(count(), "1 of 4 rows");
    assert.deepEqual(hits(), ["USCITA 1"]);
    assert.equal(marked(), 1, "the rows no longer matching are unmarked");
    $("#consoleFind").val("nothing").trigger("input");
    assert.equal(count(), "No match in 4 rows");
    assert.ok($("#consoleFindCount").hasClass("consoleFindNone"));
    assert.deepEqual(hits(), []);
    $("#consoleFind").val("on").trigger("input");
    window.ConsolePage.maxRows = 3;
    serial.response.emit("OK");
    assert.equal(count(), "2 of 3 rows", "the dropped row no longer counts");
    mainWindow.langChanged.emit("it-IT");
    assert.equal(count(), "2 di 3 righe");
    $("#consoleClear").trigger("click");
    assert.equal(count(), "Nessuna corrispondenza in 0 righe");
    $("#consoleFind").val("").trigger("input");
    assert.equal(count(), "");
    assert.equal($("#serialLogsTable tr.consoleMatch, #serialLogsTable mark").length, 0);
});

test("a command of the console's that may change the configuration is told to the window, with its word", async () => {
    const told = [];
    const { $, serial } = await loadConsole({ mainWindow: { langChanged: new FakeSignal(), maskedCommand, configurationCommandSent: (word) => told.push(word) } });
    const send = (text) => {
        $("#sendMessageText").val(text);
        $("#sendMessageButton").trigger("click");
        serial.sending.emit(serial.sent().at(-1));
        serial.response.emit("OK");
    };
    for (const text of ["STATO", "on 2", "nome 1234 CASA", "  CONF AI 1234 1 T 0 10 0 V", "DEVCONF $$$$", "THERM 1 ON", "FOO 1"]) {
        send(text);
    }
    assert.deepEqual(told, ["NOME", "CONF AI", "THERM", "FOO"]);
    // The main page's exchange, logged here too, is not the console's.
    serial.transaction("ttyACM0", 1000, "NOME 1234 OTHER");
    serial.sending.emit("NOME 1234 OTHER");
    assert.deepEqual(told, ["NOME", "CONF AI", "THERM", "FOO"]);
});

test("the saved log and the copied rows hold time, sender and each line of the message; Clear empties the log", async () => {
    const page = await loadConsoleWithFiles();
    const { window, $, serial, calls, status } = page;
    serial.sending.emit("NOME **** CASA");
    serial.response.emit("\r\nLINEA 1\r\n\r\nLINEA 2\r\n");
    serial.response.emit("CMD:DEVCONF $$$$\r\n1/$$$$\r\nUNIT'+39\r\n");
    serial.response.emit("");
    $("#consoleFind").val("LINEA").trigger("input");
    $("#consoleSaveLog").trigger("click");
    const all = "2027-01-03 10:00:00\tPelinor 3\tNOME **** CASA\n" +
        "2027-01-03 10:00:00\tTR850\tLINEA 1\n\t\tLINEA 2\n" +
        "2027-01-03 10:00:00\tTR850\tCMD:DEVCONF $$$$\n\t\t1/$$$$\n\t\tUNIT'+39\n" +
        "2027-01-03 10:00:00\tTR850\t\n";
    assert.equal(calls.saved.length, 1);
    assert.equal(calls.saved[0][0], "console_2027-01-03_10-00-00.txt");
    assert.equal(calls.saved[0][1], all, "every row, those the filter hides too");
    assert.equal(status(), "The log was saved in /home/tech/console.txt.");

    // Copy: the shown rows, or those of them the selection touches.
    $("#consoleCopy").trigger("click");
    assert.deepEqual(calls.copied, ["2027-01-03 10:00:00\tTR850\tLINEA 1\n\t\tLINEA 2\n"]);
    $("#consoleFind").val("").trigger("input");
    const range = window.document.createRange();
    range.setStart($("#serialLogsTable tr")[0].cells[2].firstChild, 2);
    range.setEnd($("#serialLogsTable tr")[1].cells[2].firstChild, 3);
    window.getSelection().addRange(range);
    $("#consoleCopy").trigger("click");
    assert.equal(calls.copied[1], "2027-01-03 10:00:00\tPelinor 3\tNOME **** CASA\n2027-01-03 10:00:00\tTR850\tLINEA 1\n\t\tLINEA 2\n");
    assert.equal(status(), "2 rows copied.");
    window.getSelection().removeAllRanges();
    $("#consoleCopy").trigger("click");
    assert.equal(calls.copied[2], all);

    $("#consoleClear").trigger("click");
    assert.deepEqual(page.rows(), []);
    assert.equal($("#consoleStatus").css("display"), "none");
    serial.response.emit("OK");
    assert.equal(page.rows().length, 1);
});

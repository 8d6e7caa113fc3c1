"use strict";

// The main window's page after console commands that may have changed the unit's
// configuration, with a fake window that keeps them as the native one does: the offer and the
// title's note, and the reading that ends them.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, FakeSignal } = require("./harness");
const { FULL_MODEL, FULL_BODY, reply } = require("./fixtures/tr850");

const CONF = JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS1", isUSB: false });

// The window's list of commands: numbered as sent, taken in up to a reading's mark.
function fakeChanges() {
    const state = { sent: 0, pending: [], readMarks: [] };
    const window = {
        consoleChangedConfig: new FakeSignal(),
        consoleChangesChanged: new FakeSignal(),
        consoleChanges: () => ({ mark: state.sent, words: [...new Set(state.pending.map(([, word]) => word))] }),
        unitReadSince(mark) {
            state.readMarks.push(mark);
            state.pending = state.pending.filter(([n]) => n > mark);
            window.consoleChangesChanged.emit();
        },
    };
    const send = (word) => {
        state.pending.push([++state.sent, word]);
        window.consoleChangedConfig.emit(word);
        window.consoleChangesChanged.emit();
    };
    return { state, window, send };
}

async function mainPage(changes, language = "en-US") {
    const page = await loadPage({ storage: { serialPortConf: CONF, tr850: JSON.stringify(FULL_MODEL) }, mainWindow: changes.window, language });
    const { $ } = page;
    return {
        ...page,
        offerShown: () => $("#consoleChanges").length > 0 && $("#consoleChanges").css("display") !== "none",
        offerText: () => $("#consoleChanges span").text(),
    };
}

test("a console command shows the offer and the title's note until a reading that began after it is in place", async () => {
    const changes = fakeChanges();
    const { window, $, serial, offerShown, offerText } = await mainPage(changes);
    assert.ok(!offerShown(), "nothing before a command");
    assert.equal(window.document.title, "Pelinor 3 \u2013 TESTUNIT");

    changes.send("NOME");
    assert.ok(offerShown());
    assert.equal(offerText(), "The console sent NOME: the unit's configuration may have changed since it was read, and the page shows the values read before.");
    assert.equal($("#consoleChangesRead").text(), "Read the unit");
    assert.equal(window.document.title, "Pelinor 3 \u2013 TESTUNIT (not read again since console commands)");

    // Closed by the user, it stays closed until the next command, which it names too.
    $("#consoleChanges > .close").trigger("click");
    changes.window.consoleChangesChanged.emit();
    assert.ok(!offerShown());
    for (const word of ["CENTRO", "NOME", "SETPORT", "CONF AI", "RING", "CANCELLA"]) {
        changes.send(word);
    }
    assert.ok(offerShown());
    assert.match(offerText(), /^The console sent NOME, CENTRO, SETPORT, CONF AI, RING, …: /);

    // Another outcome shows in its place; once that goes, the offer is back.
    window.Alerts.showAlert($("#command_sent_ok"));
    assert.ok(!offerShown());
    $("#command_sent_ok > .close").trigger("click");
    assert.ok(offerShown());

    // "Read the unit" reads the unit; a command sent while the reading runs is not in it.
    serial.calls.length = 0;
    $("#consoleChangesRead").trigger("click");
    assert.deepEqual(serial.sent(), ["DEVCONF $$$$"]);
    changes.send("NUMERO");
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual(changes.state.readMarks, [7]);
    // Once the reading's outcome goes, the offer stands for what came after.
    $("#command_sent_ok > .close").trigger("click");
    assert.ok(offerShown());
    assert.match(offerText(), /^The console sent NUMERO: /);
    serial.calls.length = 0;
    $("#consoleChangesRead").trigger("click");
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual(changes.state.readMarks, [7, 8]);
    assert.ok(!offerShown());
    assert.equal(window.document.title, "Pelinor 3 \u2013 TESTUNIT");
});

test("a page loaded after console commands offers the reading at once, in its language, and follows a switch", async () => {
    const changes = fakeChanges();
    changes.send("NOME");
    const { window, $, offerShown, offerText } = await mainPage(changes, "it-IT");
    assert.ok(offerShown());
    assert.match(offerText(), /^La console ha inviato NOME: /);
    assert.equal($("#consoleChangesRead").text(), "Leggi il dispositivo");
    assert.equal(window.document.title, "Pelinor 3 \u2013 TESTUNIT (non riletta dopo i comandi della console)");
    window.Translation.choose("de-DE");
    assert.equal($("#consoleChangesRead").text(), "Gerät lesen");
    assert.equal(window.document.title, "Pelinor 3 \u2013 TESTUNIT (seit Konsolenbefehlen nicht erneut gelesen)");
});

"use strict";

// Saves checked against the unit, on the general page with fake native objects: what goes
// out, when the alerts show, what the message box says and what the form shows afterwards.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage } = require("./harness");
const { IDENTITY, FULL_BODY, FULL_MODEL, reply } = require("./fixtures/tr850");

const CONF = JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS1", isUSB: false });
const DONE = "\r\n COMANDO [X] ESEGUITO\r\n";
const REFUSED = "\r\nPASSWORD ERRATA\r\n";

// The general page on a stored model (FULL_MODEL unless given).
async function basicPage(model = FULL_MODEL) {
    const storage = { serialPortConf: CONF };
    if (model !== null) {
        storage.tr850 = JSON.stringify(model);
    }
    const page = await loadPage({ storage });
    const { $, serial, window } = page;
    return {
        ...page,
        T: window.TR850,
        sent: () => serial.sent(),
        shown: (selector) => $(selector).length > 0 && $(selector).css("display") !== "none",
        save: () => $("#formBasic").trigger("submit"),
        alertsHeld: () => window.localStorage.getItem("disableCommAlert") !== null,
        plain: (value) => JSON.parse(JSON.stringify(value)),
    };
}

// The unit's dump after it took a new name.
function dumpNamed(nome) {
    return reply([IDENTITY.replace("TESTUNIT", nome), ...FULL_BODY.slice(1)], "\r\n");
}

test("a save the unit takes shows the success alert only once the unit's configuration agrees", async () => {
    const { $, serial, sent, shown, save, alertsHeld, T } = await basicPage();
    $("#nome").val("NEW_NAME");
    save();
    assert.deepEqual(sent(), ["NOME 1234 NEW_NAME"]);
    serial.response.emit(DONE);
    assert.deepEqual(sent(), ["NOME 1234 NEW_NAME", "DEVCONF $$$$"], "then the configuration is read");
    assert.ok(!shown("#command_sent_ok") && alertsHeld(), "no alert while the check runs");
    serial.response.emit(dumpNamed("NEW_NAME"));
    assert.ok(shown("#command_sent_ok") && !shown("#command_sent_error") && !shown("#pageError"));
    assert.ok(!alertsHeld());
    assert.equal(T.tr850.nome, "NEW_NAME");
});

test("a save the unit did not take names the fields and shows the unit's values", async () => {
    const { $, serial, sent, shown, save, T, window, plain } = await basicPage();
    $("#nome").val("NEW_NAME");
    $("#conferma").prop("checked", false);
    $("#centro").val("+39");
    save();
    serial.response.emit(REFUSED);
    serial.response.emit(DONE);
    serial.response.emit(REFUSED);
    assert.deepEqual(sent(), ["NOME 1234 NEW_NAME", "CENTRO 1234 +39", "CONFERMA 1234 OFF", "DEVCONF $$$$"]);
    serial.response.emit(reply([IDENTITY.replace("+0002", "+39"), ...FULL_BODY.slice(1)]));
    assert.equal($("#pageError").text(),
        "The unit did not take: Name, Send confirm messages. Check the unit password in the port settings. The page shows the unit's values.");
    assert.ok(shown("#pageError") && !shown("#command_sent_ok") && !shown("#command_sent_error"));
    assert.equal($("#nome").val(), "TESTUNIT", "the form shows the unit's values");
    assert.equal($("#centro").val(), "+39");
    assert.equal($("#conferma").prop("checked"), true);
    const unit = { ...structuredClone(FULL_MODEL), centro: "+39" };
    assert.deepEqual(plain(T.tr850), unit, "the model is the unit's");
    assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")), unit);
    assert.ok(!$("#pageError").text().includes(T.password), "no password in the message");
});

test("a save the unit took while it changed other fields itself is a success that names them apart", async () => {
    const { $, serial, shown, save, T } = await basicPage();
    $("#nome").val("NEW_NAME");
    save();
    serial.response.emit(DONE);
    const smsUser = "+0009'SMS'1'0'0'0'";
    serial.response.emit(reply([IDENTITY.replace("TESTUNIT", "NEW_NAME"), FULL_BODY[1], smsUser, ...FULL_BODY.slice(2)]));
    assert.equal($("#pageError").text(), "The unit took the save. The page shows the unit's values. "
        + "The unit's configuration also differs in fields this save did not change: User +0009.");
    assert.ok(!shown("#command_sent_ok") && shown("#pageError"), "one outcome, which says the save was taken");
    assert.ok($("#pageError").hasClass("alert-info") && !$("#pageError").hasClass("alert-error"), "not red: nothing of this save failed");
    assert.deepEqual(Array.from(T.tr850.utenti, (u) => u.numero), ["+0003", "+0009", "+0004"], "the model is the unit's");
});

test("a save the unit did not take tells the fields it changed itself apart", async () => {
    const { $, serial, save } = await basicPage();
    $("#nome").val("NEW_NAME");
    save();
    serial.response.emit(REFUSED);
    serial.response.emit(reply([IDENTITY.replace("+0002", "+39"), ...FULL_BODY.slice(1)]));
    assert.equal($("#pageError").text(), "The unit did not take: Name. Check the unit password in the port settings. "
        + "The page shows the unit's values. The unit's configuration also differs in fields this save did not change: Service center.");
});

// Each case: what answers the save's command, then the configuration read (if any). The error
// alert speaks of the link; what the unit sent is the message box's.
const UNCHECKED = [
    { name: "a command that times out", answer: (serial) => serial.timeout.emit("Wait read response timeout 10:00:00."),
        message: "Wait read response timeout 10:00:00.", errorAlert: true, nome: "TESTUNIT", reads: false },
    { name: "a configuration read back cut short", answer: (serial) => serial.response.emit(DONE),
        read: (serial) => {
            serial.replyEnd.emit({ end: "unplugged" });
            serial.response.emit(dumpNamed("NEW_NAME").slice(0, 200));
        },
        message: "The unit answered, but its configuration could not be read back to check the save: The configuration arrived incomplete; "
            + "the one read before is kept (the unit was unplugged while it sent it, in the analog alarms; the rest did not arrive).",
        errorAlert: false, nome: "NEW_NAME", reads: true },
    { name: "a configuration read that times out", answer: (serial) => serial.response.emit(DONE), read: (serial) => serial.timeout.emit("Timeout"),
        message: "The unit answered, but its configuration could not be read back to check the save: Timeout", errorAlert: true, nome: "NEW_NAME", reads: true },
];

for (const { name, answer, read, message, errorAlert, nome, reads } of UNCHECKED) {
    test(`a save with ${name} says why and keeps the form`, async () => {
        const { $, serial, sent, shown, save, alertsHeld, T } = await basicPage();
        $("#nome").val("NEW_NAME");
        save();
        answer(serial);
        assert.equal(sent().includes("DEVCONF $$$$"), reads);
        if (read) {
            read(serial);
        }
        assert.equal($("#pageError").text(), message);
        assert.equal(shown("#command_sent_error"), errorAlert);
        assert.ok(!shown("#command_sent_ok") && !alertsHeld());
        assert.equal($("#nome").val(), "NEW_NAME");
        assert.equal(T.tr850.nome, nome);
    });
}

test("a save while another is being checked is refused and leaves that one alone", async () => {
    const { $, serial, sent, shown, save } = await basicPage();
    $("#nome").val("NEW_NAME");
    save();
    serial.response.emit(DONE);
    $("#numero").val("+5");
    save();
    assert.deepEqual(sent(), ["NOME 1234 NEW_NAME", "DEVCONF $$$$"]);
    assert.ok(!shown("#pageError"));
    serial.response.emit(dumpNamed("NEW_NAME"));
    assert.ok(shown("#command_sent_ok"));
});

test("a save with nothing changed sends nothing and shows nothing", async () => {
    const { sent, shown, save } = await basicPage();
    save();
    assert.deepEqual(sent(), []);
    assert.ok(!shown("#pageError") && !shown("#command_sent_ok") && !shown("#command_sent_error"));
});

// A model that lacks what the unit did not report: the initial model (nothing read yet), or
// one stored without those fields.
const UNREPORTED = [
    { name: "nothing read yet", model: null },
    { name: "fields missing from the stored model", model: (() => {
        const model = structuredClone(FULL_MODEL);
        for (const field of ["centro", "allarmi", "conferma"]) {
            delete model[field];
        }
        model.resetAllarmi = {};
        return model;
    })() },
];

for (const { name, model } of UNREPORTED) {
    test(`what the unit did not report goes out only when the user edited it: ${name}`, async () => {
        const { $, serial, sent, save } = await basicPage(model);
        save();
        assert.deepEqual(sent(), [], "nothing edited, nothing sent");
        $("#centro").val("+39").trigger("input");
        $("#allarmi").trigger("click");
        save();
        serial.response.emit(DONE);
        assert.deepEqual(sent(), ["CENTRO 1234 +39", "ALLARMI 1234 ON"]);
    });
}

test("a connection that reads an incomplete configuration says so and keeps the model", async () => {
    const { $, serial, sent, shown, save, T, plain, window } = await basicPage();
    $("#openSerialPortModal").trigger("click");
    $("#serialPortConfConnect").trigger("click");
    assert.deepEqual(sent(), ["DEVCONF $$$$"]);
    serial.response.emit(reply(FULL_BODY, "\r\n").slice(0, 75));
    assert.equal($("#pageError").text(), "The configuration arrived incomplete; the one read before is kept "
        + "(the first line, \"TESTUNIT'+0001'2.1.0 IT'2.0'1'0'0'1'0'\", holds 10 of the 13 fields of the unit's identity).");
    assert.ok(!shown("#command_sent_ok"), "the reply came, but no configuration was read");
    assert.deepEqual(plain(T.tr850), FULL_MODEL);
    assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")), FULL_MODEL);
    save();
    assert.deepEqual(sent(), ["DEVCONF $$$$"], "a save with nothing edited sends nothing");
    $("#openSerialPortModal").trigger("click");
    $("#serialPortConfConnect").trigger("click");
    serial.response.emit(reply(FULL_BODY, "\r\n"));
    assert.ok(!shown("#pageError"), "a reading that succeeds ends the message");
});

// Stored models that are JSON but no model: every page that starts from the stored model drops
// it, says to read the unit, and fills itself once the unit is read.
const NO_MODELS = [
    ["an empty record", {}],
    ["lists of the wrong kind", { ...structuredClone(FULL_MODEL), utenti: "none", dos: 3 }],
    ["null records", { ...structuredClone(FULL_MODEL), utenti: [null], eseguiComando: null }],
];
const STARTING_PAGES = ["add_expansion", "ai", "ai_alarm", "backup", "di", "di_alarm", "do", "expansions", "factory_reset",
    "general_advanced", "general_basic", "info", "io", "upgrade", "user", "users"];

test("a stored model that is no model is dropped on every page, which says to read the unit", async (t) => {
    const { openPage, completion } = require("./fixtures/pages");
    for (const [name, model] of NO_MODELS) {
        for (const pageName of STARTING_PAGES) {
            await t.test(`${pageName}: ${name}`, async () => {
                const page = await openPage(`${pageName}.html`, { model, answer: (command) => completion(command),
                    storage: { currentAi: "1", currentAB: "A", currentDi: "1", currentHL: "H", currentDo: "1" } });
                assert.deepEqual(page.errors.map(String), []);
                assert.match(page.$("#pageError").text(), /^The stored configuration was dropped: .*\. Read the unit's configuration again \(Connect in the port settings\)\.$/);
                assert.equal(page.window.localStorage.getItem("tr850"), null);
                page.$("#openSerialPortModal").trigger("click");
                page.$("#serialPortConfConnect").trigger("click");
                await page.idle();
                assert.deepEqual(page.errors.map(String), []);
                assert.equal(page.window.TR850.tr850.nome, "TESTUNIT");
                assert.equal(page.$("#pageError").css("display"), "none", "read: the message goes");
                if (pageName === "users") {
                    assert.equal(page.$("#tableUtenti tr").length, FULL_MODEL.utenti.length, "the list fills after Connect");
                }
            });
        }
    }
});

// A save of several steps tells under the busy spinner which one runs ("k of n" and its
// field), then the read-back, in the page's language; the alert then says what succeeded.
const STEPS = [
    { language: "en-US", steps: ["1 of 3: Name", "2 of 3: Phone number", "3 of 3: Service center", "Reading the unit back to check the save"],
        ok: "Saved and checked" },
    { language: "it-IT", steps: ["1 di 3: Nome", "2 di 3: Numero di telefono", "3 di 3: Centro servizi", "Rilettura dell'unità per verificare il salvataggio"],
        ok: "Salvato e verificato" },
    { language: "de-DE", steps: ["1 von 3: Name", "2 von 3: Telefonnummer", "3 von 3: Service-Center", "Gerät wird erneut gelesen, um das Speichern zu prüfen"],
        ok: "Gespeichert und geprüft" },
];

for (const { language, steps, ok } of STEPS) {
    test(`a save of several steps shows "k of n" and the step's field (${language})`, async () => {
        const page = await loadPage({ language, storage: { serialPortConf: CONF, tr850: JSON.stringify(FULL_MODEL) } });
        const { $, serial, window } = page;
        const step = () => $("#serial_busy_step").text();
        $("#nome").val("NEW_NAME");
        $("#numero").val("+5");
        $("#centro").val("+39");
        $("#formBasic").trigger("submit");
        const seen = [step()];
        for (let i = 0; i < 3; i++) {
            serial.response.emit(DONE);
            seen.push(step());
        }
        assert.deepEqual(seen, steps);
        serial.response.emit(reply([IDENTITY.replace("TESTUNIT'+0001", "NEW_NAME'+5").replace("'+0002'", "'+39'"), ...FULL_BODY.slice(1)], "\r\n"));
        assert.equal(step(), "");
        assert.equal(window.TR850.tr850.centro, "+39");
        assert.equal($("#command_sent_ok").css("display"), "block", $("#pageError").text());
        assert.equal($("#command_sent_ok span").text(), ok);
    });
}

// The field a save's step names, one row per kind of operation: its page's label, then the
// record it writes.
const STEP_FIELDS = [
    ["setNome", ["X"], "Name", "Nome"],
    ["setResetAllarmi", ["ON", "60"], "Send alarm periodically", "Invia allarmi periodicamente"],
    ["setport", ["rs485", {}], "Serial port RS-485", "Porta seriale RS-485"],
    ["addUser", [{ numero: "+39340", nome: "MARIO" }], "User +39340", "Utente +39340"],
    ["deleteUser", ["+39340"], "Delete +39340", "Elimina +39340"],
    ["setSquillo", [{ n: "1", numero: "+39340", modo: "1" }], "Ring mode +39340", "Modalità squillo +39340"],
    ["setterm", [{ n: "3" }], "Thermostat 3", "Termostato 3"],
    ["allarmeai", [{ n: "1", AB: "B" }], "Analog input alarm 1 B", "Allarme ingresso analogico 1 B"],
    ["contatore", [{ n: "2" }], "Counter 2", "Contatore 2"],
    ["confDo", [{ n: "4" }], "Digital output 4", "Uscita digitale 4"],
    ["addExpansion", [{ tipo: "7", indirizzo: "12" }], "Add expansion 12", "Aggiungi espansione 12"],
    ["deleteAllExpansions", [], "Delete all expansions", "Elimina tutte le espansioni"],
    ["anOperationOfLater", [], "anOperationOfLater", "anOperationOfLater"],
];

test("a save's step is named by its page's label and record, in the page's language", async () => {
    for (const [i, language] of ["en-US", "it-IT"].entries()) {
        const { window } = await loadPage({ language, storage: { serialPortConf: CONF } });
        for (const [name, args, ...texts] of STEP_FIELDS) {
            assert.equal(window.PageMessage.stepField(name, args), texts[i], `${name} ${language}`);
        }
    }
});

// The unit's USB port goes away in the middle of a save: the worker tells the unit absent
// before the exchange fails. One message names the steps taken; nothing more is sent.
for (const { name, failAt, message } of [
    { name: "at the second of three steps", failAt: 1, message: "The unit was unplugged during the save. Steps it answered: 1 of 3. Step 2 (Service center) had gone out: "
        + "whether the unit took it is not known. Steps not sent: 1. Plug it in again: it is read again, and the form keeps what was typed." },
    { name: "at the check of the save", failAt: 3, message: "The unit was unplugged after taking all 3 steps of the save, before they could be checked. Plug it in again: it is read again." },
]) {
    test(`a unit unplugged ${name} is told once`, async () => {
        const usb = JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyACM0", isUSB: true });
        const { $, serial, window } = await loadPage({ storage: { serialPortConf: usb, tr850: JSON.stringify(FULL_MODEL) } });
        $("#nome").val("NEW_NAME");
        $("#conferma").prop("checked", false);
        $("#centro").val("+39");
        $("#formBasic").trigger("submit");
        for (let step = 0; step < failAt; step++) {
            serial.response.emit(DONE);
        }
        const sentBefore = serial.sent().length;
        serial.setStatus("absent");
        serial.timeout.emit("Wait read response timeout 12:00:00.");
        assert.equal(serial.sent().length, sentBefore, "nothing more is sent");
        assert.equal($("#pageError").text(), message);
        assert.ok($("#command_sent_error").css("display") === "none", "no other error shows");
        assert.equal(window.localStorage.getItem("disableCommAlert"), null);
    });
}

test("a single command that fails because the unit was unplugged is told by the error alert alone", async () => {
    const usb = JSON.stringify({ portName: "/dev/ttyACM0", isUSB: true });
    const { $, serial, window } = await loadPage({ storage: { serialPortConf: usb, tr850: JSON.stringify(FULL_MODEL) } });
    window.PageMessage.follow(window.SL.send("ON 1"));
    serial.setStatus("absent");
    serial.error.emit("Can't open , error code 1");
    assert.equal($("#command_sent_error").text().replace("×", ""), "The unit was unplugged. Plug it in again: it is read again.");
    assert.ok($("#command_sent_error").css("display") !== "none");
    assert.ok($("#pageError").css("display") === "none");
    window.SL.send("ON 1");
    serial.setStatus("present");
    serial.error.emit("Can't open /dev/ttyACM0, error code 2");
    assert.equal($("#command_sent_error").text().replace("×", ""), "Communication error");
});

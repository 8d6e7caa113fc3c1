"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { MODEL_SCRIPTS, loadModel, watch, IDENTITY, FULL_BODY, FULL_MODEL, reply } = require("./fixtures/tr850");

const INITIAL = {
    nome: "", numero: "", versione: { hw: "", fw: "", lang: "IT" }, allarmi: "", resetAllarmi: { onoff: "", period: 0 },
    conferma: "", abilitaTutti: "", statoBoot: "", centro: "", soloModem: "",
    utenti: [], ais: [], allarmiAi: [], termostato: [], dis: [], allarmiDi: [], dos: [], espansioni: [],
    eseguiComando: { n: "", utente: "", comando: "", HL: "H" }, segnale: "",
    rs232: { baudrate: "0", "parità": "E", bit_dati: "8", bit_stop: "0" },
    rs485: { baudrate: "0", "parità": "E", bit_dati: "8", bit_stop: "0" },
};

test("a page starts from the initial model and the password the native side publishes", async () => {
    const { T, plain } = await loadModel({ mainWindow: { defaultPassword: "2468" } });
    assert.deepEqual(plain(T.tr850), INITIAL);
    assert.equal(T.password, "2468");
    assert.equal(T.protocol, T.protocol.send ? T.protocol : undefined);
});

for (const [name, mainWindow] of [["no main window", null], ["a main window without the setting", { defaultPassword: undefined }]]) {
    test(`with ${name} the default password is empty`, async () => {
        const { T } = await loadModel({ mainWindow });
        assert.equal(T.password, "");
    });
}

test("find and findIndex are installed where the engine lacks them", async () => {
    const { window } = await loadModel({ scripts: ["tests/js/fixtures/withoutFind.js", ...MODEL_SCRIPTS] });
    const result = window.eval(`[
        [5, 12, 8].find(function (x) { return x > 6; }),
        [5, 12, 8].findIndex(function (x) { return x > 6; }),
        [5].find(function () { return false; }),
        [5].findIndex(function () { return false; }),
        Object.keys(Array.prototype).length
    ]`);
    assert.deepEqual(Array.from(result), [12, 1, undefined, -1, 0]);
    assert.equal(window.TR850._findUtente("x"), undefined);
});

const ON_OFF = [[1, "ON"], ["1", "ON"], ["on", "ON"], ["ON", "ON"], ["On", "OFF"], [0, "OFF"], ["0", "OFF"], ["", "OFF"], [undefined, "OFF"], [true, "OFF"]];
const PERMISSIONS = [
    [["DI2", "AI1", "AI3"], "AI1,3 DI2"],
    [[], ""],
    [["DO4", "XX7", "DI10", "AI2", "DO1"], "AI2 DI10 DO4,1"],
    [["DO1"], "DO1"],
];
const LEVELS = [["3", "Administrator"], [3, "Administrator"], [2, "Standard"], ["1", "Read-only"], ["7", "7"], ["", ""]];

test("utilities", async () => {
    const { T } = await loadModel();
    for (const [value, text] of ON_OFF) {
        assert.equal(T._toOnOff(value), text, String(value));
    }
    for (const [list, text] of PERMISSIONS) {
        assert.equal(T._arrayToAbilitazioni(list), text, list.join());
    }
    for (const [level, text] of LEVELS) {
        assert.equal(T.livelloUtenteToString(level), text, String(level));
    }
    T._parseConfiguration(reply(FULL_BODY));
    assert.equal(T._findUtente("+0004").nome, "ADMIN");
    assert.equal(T._findUtente("USER1").numero, "+0003");
    assert.equal(T._findUtente("+0009"), undefined);
});

test("the last file path", async () => {
    const { T, window } = await loadModel();
    assert.equal(T.getLastFilePath(), "");
    T.setLastFilePath("C:\\fw\\tr850 2.mhx");
    assert.equal(window.localStorage.getItem("lastFilePath"), "C:\\fw\\tr850 2.mhx");
    assert.equal(T.getLastFilePath(), "C:\\fw\\tr850 2.mhx");
});

test("_save keeps the model on disk and the password in the window's session only", async () => {
    const { T, window, plain } = await loadModel({ storage: { password: "left by an earlier version" } });
    T._parseConfiguration(reply(FULL_BODY));
    T.password = "9876";
    T._save();
    assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")), plain(T.tr850));
    assert.equal(window.sessionStorage.getItem("password"), "9876");
    assert.equal(window.localStorage.getItem("password"), null);
});

// What _load finds in storage and what the page then holds.
const named = (nome, change = () => {}) => {
    const model = { ...structuredClone(FULL_MODEL), nome, versione: { hw: "", fw: "", lang: "EN" } };
    change(model);
    return JSON.stringify(model);
};
const LOADS = [
    { name: "nothing stored", storage: {}, loaded: false, nome: "", password: "1234" },
    { name: "a model and a password", storage: { tr850: named("X") }, session: "5555", loaded: true, nome: "X", password: "5555" },
    { name: "a model without a password", storage: { tr850: named("X") }, loaded: true, nome: "X", password: "1234" },
    { name: "a model without what the unit did not report",
        storage: { tr850: named("X", (m) => { delete m.centro; m.resetAllarmi = {}; delete m.utenti[0].loop; }) }, loaded: true, nome: "X", password: "1234" },
    { name: "a password without a model", storage: {}, session: "5555", loaded: false, nome: "", password: "1234" },
    { name: "an unreadable model", storage: { tr850: "{not json" }, loaded: false, nome: "", password: "1234", reported: "not readable" },
    // Read, but no model: the pages would fail on it.
    { name: "a model that is no object", storage: { tr850: "[1]" }, loaded: false, nome: "", password: "1234", dropped: "configuration is missing or is not a record" },
    { name: "an empty record", storage: { tr850: "{}" }, loaded: false, nome: "", password: "1234", dropped: "utenti is missing or is not a list" },
    { name: "a list that is a text", storage: { tr850: named("X", (m) => { m.dos = "none"; }) }, loaded: false, nome: "", password: "1234", dropped: "dos is missing or is not a list" },
    { name: "a null user", storage: { tr850: named("X", (m) => { m.utenti[1] = null; }) }, loaded: false, nome: "", password: "1234", dropped: "utenti[1] is not a record with its numero" },
    { name: "an output without its rings", storage: { tr850: named("X", (m) => { delete m.dos[0].squilli; }) }, loaded: false, nome: "", password: "1234", dropped: "dos[0].squilli is missing or is not a list" },
    { name: "a label that is a record", storage: { tr850: named("X", (m) => { m.ais[0].etichetta = { a: 1 }; }) }, loaded: false, nome: "", password: "1234", dropped: "ais[0].etichetta is neither a text nor a number" },
    { name: "a null port", storage: { tr850: named("X", (m) => { m.rs485 = null; }) }, loaded: false, nome: "", password: "1234", dropped: "rs485 is missing or is not a record" },
    { name: "a name that is a list", storage: { tr850: named("X", (m) => { m.nome = ["X"]; }) }, loaded: false, nome: "", password: "1234", dropped: "nome is neither a text nor a number" },
];

for (const { name, storage, session, loaded, nome, password, reported, dropped } of LOADS) {
    test(`_load with ${name}`, async () => {
        const { T, window, errors } = await loadModel({ storage });
        if (session !== undefined) {
            window.sessionStorage.setItem("password", session);
        }
        assert.equal(T._load(), loaded);
        assert.equal(T.tr850.nome, nome);
        assert.equal(T.password, password);
        assert.equal(errors.some((e) => String(e).includes("stored configuration is not readable")), reported !== undefined);
        if (dropped !== undefined) {
            assert.equal(window.localStorage.getItem("tr850"), null, "dropped");
            assert.equal(T._loadProblem, `The stored configuration was dropped: ${dropped}. Read the unit's configuration again (Connect in the port settings).`);
        } else if (storage.tr850 !== undefined) {
            assert.equal(window.localStorage.getItem("tr850"), storage.tr850, "kept as it was");
            assert.equal(T._loadProblem !== null, reported !== undefined);
        }
    });
}

// Such a model was stored by versions that took dumps with short records.
test("a model stored with short records comes back without the missing fields", async () => {
    const first = await loadModel();
    first.T.tr850 = first.T._readConfiguration(reply([IDENTITY, "0:+0003'USER1'2", "6:1'PUMP'0'Off'On'0"])).model;
    first.T._save();
    const next = await loadModel({ storage: { tr850: first.window.localStorage.getItem("tr850") } });
    assert.equal(next.T._load(), true);
    assert.deepEqual(next.plain(next.T.tr850.utenti), [{ numero: "+0003", nome: "USER1", livello: "2", abilitazioni: [""] }]);
    assert.deepEqual(Object.keys(next.T.tr850.dos[0]), ["n", "etichetta", "modo", "mnem0", "mnem1", "ritardo", "impulso", "stato", "squilli"]);
});

const CONF = JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS1", isUSB: false });

test("init: without a stored model the page hears nothing until Connect, then true", async () => {
    const { T, $, serial, sent, window, plain, started } = await loadModel({ start: true, storage: { serialPortConf: CONF } });
    const seen = watch(started);
    assert.deepEqual(seen.progress, []);
    $("#openSerialPortModal").trigger("click");
    assert.equal($("#tr850password").val(), T.password, "the dialog shows the model's default password");
    $("#tr850password").val("2222");
    $("#serialPortConfConnect").trigger("click");
    assert.deepEqual(sent(), ["DEVCONF $$$$"]);
    assert.equal(window.sessionStorage.getItem("password"), "2222");
    serial.response.emit(reply(FULL_BODY, "\r\n"));
    assert.deepEqual(seen.progress, [true]);
    assert.deepEqual(plain(T.tr850), FULL_MODEL);
    assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")), FULL_MODEL);
    assert.equal(T.password, "2222");
    assert.equal(seen.state, "pending", "init's promise only reports progress");
});

test("init: a stored model is reported at once, also to a late listener, and a failed reload gives false", async () => {
    const stored = named("STORED");
    const { T, $, serial, window, started } = await loadModel({ start: true, storage: { serialPortConf: CONF, tr850: stored } });
    window.sessionStorage.setItem("password", "7777");
    const seen = watch(started);
    assert.deepEqual(seen.progress, [true]);
    $("#openSerialPortModal").trigger("click");
    $("#serialPortConfConnect").trigger("click");
    serial.timeout.emit("Timeout");
    assert.deepEqual(seen.progress, [true, false]);
    assert.equal(T.tr850.nome, "STORED");
});

// The native side answers takeRunStart true once per run: only the first page of a run that
// starts the model drops the one an earlier run left, with any password an old version stored
// and the hold on the alerts of a run that ended mid-save.
for (const { firstOfRun, kept } of [{ firstOfRun: true, kept: false }, { firstOfRun: false, kept: true }]) {
    test(`init ${kept ? "keeps" : "drops"} the stored model when the page is ${firstOfRun ? "" : "not "}the run's first`, async () => {
        const asked = [];
        const mainWindow = { takeRunStart: () => { asked.push(true); return firstOfRun; } };
        const stored = named("EARLIER");
        const { T, window, started } = await loadModel({ start: true, mainWindow,
            storage: { serialPortConf: CONF, tr850: stored, password: "4321", disableCommAlert: "true" } });
        const seen = watch(started);
        assert.deepEqual(asked, [true]);
        assert.equal(window.localStorage.getItem("tr850"), kept ? stored : null);
        assert.equal(window.localStorage.getItem("password"), kept ? "4321" : null);
        assert.equal(window.localStorage.getItem("disableCommAlert"), kept ? "true" : null);
        assert.equal(T.tr850.nome, kept ? "EARLIER" : "");
        assert.deepEqual(seen.progress, kept ? [true] : []);
    });
}

test("init: a reply that is no dump reports false and keeps model and stored copy", async () => {
    const stored = named("STORED");
    const { T, $, serial, window, started, errors } = await loadModel({ start: true, storage: { serialPortConf: CONF, tr850: stored } });
    const seen = watch(started);
    $("#openSerialPortModal").trigger("click");
    $("#serialPortConfConnect").trigger("click");
    const storedAfterConnect = window.localStorage.getItem("tr850");
    serial.response.emit("PASSWORD ERRATA\r\n");
    assert.deepEqual(seen.progress, [true, false]);
    assert.equal(T.tr850.nome, "STORED");
    assert.equal(window.localStorage.getItem("tr850"), storedAfterConnect);
    assert.deepEqual(errors, []);
});

test("init: a stored model that is no model is dropped, the page is told to read the unit and hears Connect", async () => {
    const { T, $, serial, started, window } = await loadModel({ start: true, storage: { serialPortConf: CONF, tr850: "{}" } });
    const seen = watch(started);
    const told = [];
    $(T).on("loadfailed", (event, message) => told.push(message));
    assert.deepEqual(seen.progress, [], "nothing to show until the unit is read");
    assert.equal(window.localStorage.getItem("tr850"), null);
    $("#openSerialPortModal").trigger("click");
    $("#serialPortConfConnect").trigger("click");
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual(seen.progress, [true]);
    assert.equal(T.tr850.nome, "TESTUNIT");
    assert.deepEqual(told, []);
});

test("the factory reset reloads the configuration and tells the page", async () => {
    const { T, serial, sent, started, plain } = await loadModel({ start: true, storage: { serialPortConf: CONF } });
    const seen = watch(started);
    T._default();
    serial.response.emit("COMANDO [DEFAULT] ESEGUITO");
    assert.deepEqual(sent(), ["DEFAULT 1234", "DEVCONF $$$$"]);
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual(seen.progress, [true]);
    assert.deepEqual(plain(T.tr850), FULL_MODEL);
});

// Script sources of a page in the order the page loads them.
test("the general page starts the model", async () => {
    const { window, sent, serial } = await loadModel({
        scripts: [...MODEL_SCRIPTS, "js/general_basic.js"],
        storage: { serialPortConf: CONF, tr850: JSON.stringify(FULL_MODEL) },
    });
    assert.equal(window.TR850._loadConfigurationDeferred.state(), "pending");
    assert.equal(window.TR850.tr850.nome, "TESTUNIT");
    window.jQuery("#openSerialPortModal").trigger("click");
    window.jQuery("#serialPortConfConnect").trigger("click");
    assert.deepEqual(sent(), ["DEVCONF $$$$"]);
    serial.response.emit(reply(["UNIT'+1'1.0 EN'2.0'1'0'0'1'0'1'+0002'0'18"]));
    assert.equal(window.TR850.tr850.versione.lang, "EN");
});

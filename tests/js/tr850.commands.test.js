"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, watch, FULL_BODY, FULL_MODEL, reply } = require("./fixtures/tr850");

const PASSWORD = "4321";
const SENTINEL = "stored before the command";
const BUSY = "An another command is already in progress";

// Every operation: its arguments, the text sent with Italian and English firmware, the change
// it makes to the model (FULL_MODEL) once the unit answered, or null when it changes nothing
// and stores nothing. `reply` is the unit's answer when the operation reads it.
const COMMANDS = [
    { op: "setNome", args: ["PLANT_7"], it: "NOME 4321 PLANT_7", en: "NAME 4321 PLANT_7", update: (m) => { m.nome = "PLANT_7"; } },
    { op: "setNumero", args: ["+393331234567"], it: "NUMERO 4321 +393331234567", en: "NUMBER 4321 +393331234567", update: (m) => { m.numero = "+393331234567"; } },
    { op: "setCentro", args: ["+393359609600"], it: "CENTRO 4321 +393359609600", en: "CENTER 4321 +393359609600", update: (m) => { m.centro = "+393359609600"; } },
    { op: "setAllarmi", args: ["1"], it: "ALLARMI 4321 ON", en: "ALARM 4321 ON", update: (m) => { m.allarmi = "1"; } },
    { op: "setAllarmi", args: ["0"], it: "ALLARMI 4321 OFF", en: "ALARM 4321 OFF", update: (m) => { m.allarmi = "0"; } },
    { op: "setResetAllarmi", args: ["1", "600"], it: "RESETALLARMI 4321 ON 600", en: "RESETALARM 4321 ON 600", update: (m) => { m.resetAllarmi = { onoff: 1, period: "600" }; } },
    { op: "setResetAllarmi", args: ["0", ""], it: "RESETALLARMI 4321 OFF", en: "RESETALARM 4321 OFF", update: (m) => { m.resetAllarmi.onoff = 0; } },
    { op: "setConferma", args: ["on"], it: "CONFERMA 4321 ON", en: "CONFIRM 4321 ON", update: (m) => { m.conferma = "on"; } },
    { op: "setAbilitaTutti", args: ["On"], it: "ABILITATUTTI 4321 OFF", en: "ALL 4321 OFF", update: (m) => { m.abilitaTutti = "On"; } },
    { op: "setStatoBoot", args: [1], it: "STATOBOOT 4321 ON", en: "BOOT 4321 ON", update: (m) => { m.statoBoot = 1; } },
    { op: "setSoloModem", args: ["1"], it: "SOLOMODEM 4321 ON", en: "MODEMONLY 4321 ON", update: (m) => { m.soloModem = "1"; } },
    { op: "eseguicomando", args: [{ n: "1", HL: "L", utente: "USER1", comando: "OFF 2" }], it: "ESEGUICOMANDO 4321 1 L USER1 OFF 2", en: "RUN 4321 1 L USER1 OFF 2",
        update: (m) => { m.eseguiComando = { n: "1", HL: "L", utente: "USER1", comando: "OFF 2" }; } },
    { op: "setport", args: ["rs485", { baudrate: "9", "parità": "N", bit_dati: "8", bit_stop: "1" }], it: "SETPORT 4321 485 9600 N 8 1", en: "SETPORT 4321 485 9600 N 8 1",
        update: (m) => { m.rs485 = { baudrate: "9", "parità": "N", bit_dati: "8", bit_stop: "1" }; } },
    { op: "setport", args: ["rs232", { baudrate: "5", "parità": "E", bit_dati: "7", bit_stop: "2" }], it: "SETPORT 4321 232 115200 E 7 2", en: "SETPORT 4321 232 115200 E 7 2",
        update: (m) => { m.rs232 = { baudrate: "5", "parità": "E", bit_dati: "7", bit_stop: "2" }; } },
    { op: "setport", args: ["port 232", { baudrate: 0, "parità": "O", bit_dati: "8", bit_stop: "1" }], it: "SETPORT 4321 232 4800 O 8 1", en: "SETPORT 4321 232 4800 O 8 1",
        update: (m) => { m.rs232 = { baudrate: 0, "parità": "O", bit_dati: "8", bit_stop: "1" }; } },
    { op: "setport", args: ["rs485", { baudrate: "length", "parità": "E", bit_dati: "8", bit_stop: "1" }], it: "SETPORT 4321 485 9600 E 8 1", en: "SETPORT 4321 485 9600 E 8 1",
        update: (m) => { m.rs485 = { baudrate: "length", "parità": "E", bit_dati: "8", bit_stop: "1" }; } },
    { op: "_default", args: [], it: "DEFAULT 4321", en: "DEFAULT 4321", update: null, then: ["DEVCONF $$$$"] },
    { op: "addUser", args: [{ numero: "+0005", nome: "LUCA", livello: "2", allarmi: "3", abilitazioni: ["DI2", "AI1", "AI3"], ring: "0" }],
        it: "NUOVO 4321 +0005 LUCA 2 3 AI1,3 DI2", en: "ADD 4321 +0005 LUCA 2 3 AI1,3 DI2",
        update: (m) => { m.utenti.push({ numero: "+0005", nome: "LUCA", livello: "2", allarmi: "3", abilitazioni: ["DI2", "AI1", "AI3"], ring: "0" }); } },
    { op: "addUser", args: [{ numero: "+0006", nome: "ANNA", livello: "1", allarmi: "0", abilitazioni: [], ring: "1" }],
        it: "NUOVO 4321 +0006 ANNA 1 0 ", en: "ADD 4321 +0006 ANNA 1 0 ",
        update: (m) => { m.utenti.push({ numero: "+0006", nome: "ANNA", livello: "1", allarmi: "0", abilitazioni: [], ring: "1" }); } },
    { op: "deleteUser", args: ["USER1"], it: "CANCELLA 4321 USER1", en: "DELETE 4321 USER1", update: (m) => { m.utenti.splice(0, 1); } },
    { op: "deleteUser", args: ["+0004"], it: "CANCELLA 4321 +0004", en: "DELETE 4321 +0004", update: (m) => { m.utenti.splice(1, 1); } },
    { op: "setSquillo", args: [{ n: "1", numero: "+0003", modo: "3" }], it: "SQUILLO 4321 1 +0003 3", en: "ONRING 4321 1 +0003 3",
        update: (m) => { m.dos[0].squilli = [{ n: "1", numero: "+0003", modo: "3" }]; } },
    { op: "setSquillo", args: [{ n: "1", numero: "+0004", modo: "2" }], it: "SQUILLO 4321 1 +0004 2", en: "ONRING 4321 1 +0004 2",
        update: (m) => { m.dos[0].squilli.push({ n: "1", numero: "+0004", modo: "2" }); } },
    { op: "setSquillo", args: [{ n: "9", numero: "+0004", modo: "2" }], it: "SQUILLO 4321 9 +0004 2", en: "ONRING 4321 9 +0004 2", update: null },
    { op: "setRing", args: [{ numero: "+0003", ring: "1" }], it: "RING 4321 +0003 ON", en: "RING 4321 +0003 ON", update: (m) => { m.utenti[0].ring = "1"; } },
    { op: "setRing", args: [{ numero: "+0009", ring: "0" }], it: "RING 4321 +0009 OFF", en: "RING 4321 +0009 OFF", update: null },
    { op: "termostato", args: ["3", "ON"], it: "TERMOSTATO 3 ON", en: "THERM 3 ON", update: (m) => { m.termostato[0].termostato = "1"; } },
    { op: "termostato", args: ["3", "OFF"], it: "TERMOSTATO 3 OFF", en: "THERM 3 OFF", update: (m) => { m.termostato[0].termostato = "0"; } },
    { op: "termostato", args: ["9", "ON"], it: "TERMOSTATO 9 ON", en: "THERM 9 ON", update: null },
    { op: "messterm", args: ["3", "ON"], it: "MESSTERM 3 ON", en: "MESSTHERM 3 ON", update: (m) => { m.termostato[0].messterm = "1"; } },
    { op: "start", args: ["2"], it: "START 2", en: "START 2", update: null },
    { op: "stop", args: ["2"], it: "STOP 2", en: "STOP 2", update: null },
    { op: "on", args: ["1"], it: "ON 1", en: "ON 1", update: null },
    { op: "off", args: ["1"], it: "OFF 1", en: "OFF 1", update: null },
    { op: "confAi", args: [{ n: "1", etichetta: "TANK", min: -2.5, max: 50, um: "m", decimali: "1" }], it: "CONF AI 4321 1 TANK -25 500 1 m", en: "CONF AI 4321 1 TANK -25 500 1 m",
        update: (m) => { Object.assign(m.ais[0], { etichetta: "TANK", min: -2.5, max: 50, um: "m", decimali: "1" }); } },
    { op: "confAi", args: [{ n: "3", etichetta: "ROOM", min: "0.29", max: "1.1", um: "V", decimali: "2" }], it: "CONF AI 4321 3 ROOM 29 110 2 V", en: "CONF AI 4321 3 ROOM 29 110 2 V",
        update: (m) => {
            m.termostato = [];
            m.ais.push({ n: "3", etichetta: "ROOM", min: "0.29", max: "1.1", um: "V", decimali: "2" });
        } },
    { op: "confAi", args: [{ n: "2", etichetta: "P", min: "", max: "7", um: "bar", decimali: "" }], it: "CONF AI 4321 2 P 0 7  bar", en: "CONF AI 4321 2 P 0 7  bar",
        update: (m) => { Object.assign(m.ais[1], { etichetta: "P", min: "", max: "7", um: "bar", decimali: "" }); } },
    { op: "setterm", args: [{ n: "1", etichetta: "BOILER", min: "700", max: "-80", soglia: 215, out: "1", ingresso: "1" }],
        it: "SETTERM 4321 1 BOILER 700 -80 215 1 1", en: "SETTHERM 4321 1 BOILER 700 -80 215 1 1",
        update: (m) => {
            m.termostato.push({ n: "1", etichetta: "BOILER", min: "700", max: "-80", soglia: 215, out: "1", ingresso: "1" });
            Object.assign(m.ais[0], { etichetta: "BOILER", min: "700", max: "-80", um: "C" });
        } },
    { op: "setterm", args: [{ n: "3", etichetta: "ROOM", min: "700", max: "-80", soglia: "-15", out: "2", ingresso: "3" }],
        it: "SETTERM 4321 3 ROOM 700 -80 -15 2 3", en: "SETTHERM 4321 3 ROOM 700 -80 -15 2 3",
        update: (m) => { m.termostato = [{ n: "3", etichetta: "ROOM", min: "700", max: "-80", soglia: "-15", out: "2", ingresso: "3" }]; } },
    { op: "allarmeai", args: [{ n: "1", AB: "A", valore: "-5", HL: "L", ritardo: "10", out: "2", modo: "3", messaggio: "LOW  LEVEL" }],
        it: "ALLARMEAI 4321 1 A -5 L 10 2 3 LOW  LEVEL", en: "ALARMAI 4321 1 A -5 L 10 2 3 LOW  LEVEL",
        update: (m) => { m.allarmiAi[0] = { n: "1", AB: "A", valore: "-5", HL: "L", ritardo: "10", out: "2", modo: "3", messaggio: "LOW  LEVEL" }; } },
    { op: "allarmeai", args: [{ n: "2", AB: "A", valore: "7", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "" }],
        it: "ALLARMEAI 4321 2 A 7 H 0 0 1 ", en: "ALARMAI 4321 2 A 7 H 0 0 1 ",
        update: (m) => { m.allarmiAi.push({ n: "2", AB: "A", valore: "7", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "" }); } },
    { op: "confDi", args: [{ n: "1", etichetta: "GATE", modo: "0", mnem0: "Shut", mnem1: "Open" }], it: "CONF DI 4321 1 GATE NORMALE Shut Open", en: "CONF DI 4321 1 GATE NORMAL Shut Open",
        update: (m) => { Object.assign(m.dis[0], { etichetta: "GATE", modo: "0", mnem0: "Shut", mnem1: "Open" }); } },
    { op: "confDi", args: [{ n: "1", etichetta: "GATE", modo: 1, mnem0: "A", mnem1: "B" }], it: "CONF DI 4321 1 GATE CONTATORE A B", en: "CONF DI 4321 1 GATE COUNTER A B",
        update: (m) => { Object.assign(m.dis[0], { etichetta: "GATE", modo: 1, mnem0: "A", mnem1: "B" }); } },
    { op: "confDi", args: [{ n: "2", etichetta: "M", modo: "2", mnem0: "A", mnem1: "B" }], it: "CONF DI 4321 2 M RESET A B", en: "CONF DI 4321 2 M RESET A B",
        update: (m) => {
            Object.assign(m.dis[1], { etichetta: "M", modo: "2", mnem0: "A", mnem1: "B" });
            for (const field of ["inizio", "invio", "fine_conteggio", "out", "enable"]) {
                delete m.dis[1][field];
            }
        } },
    { op: "confDi", args: [{ n: "9", etichetta: "M", modo: "0", mnem0: "A", mnem1: "B" }], it: "CONF DI 4321 9 M NORMALE A B", en: "CONF DI 4321 9 M NORMAL A B", update: null },
    { op: "contatore", args: [{ n: "2", inizio: "0", invio: "007", fine_conteggio: "100", out: "1" }], it: "CONTATORE 4321 2 0 7 100 1", en: "COUNTER 4321 2 0 7 100 1",
        update: (m) => { Object.assign(m.dis[1], { modo: 1, inizio: "0", invio: "007", fine_conteggio: "100", out: "1" }); } },
    { op: "contatore", args: [{ n: "1", inizio: "5", invio: "", fine_conteggio: "9", out: "" }], it: "CONTATORE 4321 1 5 0 9 ", en: "COUNTER 4321 1 5 0 9 ",
        update: (m) => { Object.assign(m.dis[0], { modo: 1, inizio: "5", invio: "", fine_conteggio: "9", out: "" }); } },
    { op: "contatore", args: [{ n: "7", inizio: "5", invio: "1", fine_conteggio: "9", out: "" }], it: "CONTATORE 4321 7 5 1 9 ", en: "COUNTER 4321 7 5 1 9 ", update: null },
    { op: "allarmeDi", args: [{ n: "1", HL: "H", ritardo: "3", messaggio: "DOOR OPEN NOW" }], it: "ALLARMEDI 4321 1 H 3 DOOR OPEN NOW", en: "ALARMDI 4321 1 H 3 DOOR OPEN NOW",
        update: (m) => { m.allarmiDi[0] = { n: "1", HL: "H", ritardo: "3", messaggio: "DOOR OPEN NOW" }; } },
    { op: "allarmeDi", args: [{ n: "1", HL: "L", ritardo: "0", messaggio: "DOOR SHUT" }], it: "ALLARMEDI 4321 1 L 0 DOOR SHUT", en: "ALARMDI 4321 1 L 0 DOOR SHUT",
        update: (m) => { m.allarmiDi.push({ n: "1", HL: "L", ritardo: "0", messaggio: "DOOR SHUT" }); } },
    // Completion words in a text are the user's: they go as typed.
    { op: "allarmeDi", args: [{ n: "1", HL: "L", ritardo: "0", messaggio: "FINE COMANDO POMPA" }], it: "ALLARMEDI 4321 1 L 0 FINE COMANDO POMPA",
        en: "ALARMDI 4321 1 L 0 FINE COMANDO POMPA", update: (m) => { m.allarmiDi.push({ n: "1", HL: "L", ritardo: "0", messaggio: "FINE COMANDO POMPA" }); } },
    { op: "allarmeDi", args: [{ n: "1", HL: "L", ritardo: "0", messaggio: "COMMAND SENT OK" }], it: "ALLARMEDI 4321 1 L 0 COMMAND SENT OK",
        en: "ALARMDI 4321 1 L 0 COMMAND SENT OK", update: (m) => { m.allarmiDi.push({ n: "1", HL: "L", ritardo: "0", messaggio: "COMMAND SENT OK" }); } },
    ...[["7", "OPEN"], [0, "OPEN"], ["1", "CLOSE"], [2, "PULSEO"], ["3", "PULSEC"]].map(([modo, word]) => ({
        op: "confDo", args: [{ n: "2", etichetta: "GATE", modo, mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "4" }],
        it: `CONF DO 4321 2 GATE ${word} Off On 0 4`, en: `CONF DO 4321 2 GATE ${word} Off On 0 4`,
        update: (m) => { Object.assign(m.dos[1], { etichetta: "GATE", modo, mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "4" }); },
    })),
    { op: "confDo", args: [{ n: "5", etichetta: "X", modo: "0", mnem0: "A", mnem1: "B", ritardo: "0", impulso: "0" }], it: "CONF DO 4321 5 X OPEN A B 0 0", en: "CONF DO 4321 5 X OPEN A B 0 0", update: null },
    { op: "addExpansion", args: [{ tipo: "8", indirizzo: "12" }], it: "ESPADD 4321 8 12", en: "EXPADD 4321 8 12", update: (m) => { m.espansioni.push({ tipo: "8", indirizzo: "12" }); } },
    { op: "deleteAllExpansions", args: [], it: "ESPDEL 4321", en: "EXPDEL 4321", update: (m) => { m.espansioni = []; } },
    { op: "km740setcfg", args: [{ indirizzo: "7", hex: "91" }], it: "KM740SETCFG 4321 7 91", en: "KM740SETCFG 4321 7 91", update: null },
    { op: "km740reqcfg", args: [{ indirizzo: "7" }], it: "KM740REQCFG 4321 7", en: "KM740REQCFG 4321 7", update: null },
    { op: "km740getcfg", args: [], it: "KM740GETCFG 4321", en: "KM740GETCFG 4321", reply: "CMD:KM740GETCFG 4321\r\nKM740 CFG: 91\r\n", update: (m) => { m.hex = "91"; }, saved: false },
    { op: "stato", args: [], it: "STATO", en: "STAT", reply: "CMD:STAT\r\nAI1: 12.5 V\r\nTEMP1: 21.5 C\r\n",
        update: (m) => { m.ais[0].stato = "12.5 V"; m.termostato[0].stato = "21.5 C"; } },
    { op: "upgradeFw", args: ["C:\\fw dir\\tr850.mhx"], it: "_upgrade_fw C:\\fw dir\\tr850.mhx", en: "_upgrade_fw C:\\fw dir\\tr850.mhx", update: null },
    { op: "upgradeFw", args: ["/home/o'neil/tr850.mhx"], it: "_upgrade_fw /home/o'neil/tr850.mhx", en: "_upgrade_fw /home/o'neil/tr850.mhx", update: null },
];

function modelIn(lang) {
    const model = JSON.parse(JSON.stringify(FULL_MODEL));
    model.versione.lang = lang;
    return model;
}

// A model page with FULL_MODEL in place, the given firmware language and password, and a
// recognisable stored copy.
async function prepared(lang) {
    const page = await loadModel();
    const { T, window } = page;
    T._parseConfiguration(reply(FULL_BODY));
    T.tr850.versione.lang = lang;
    T.password = PASSWORD;
    window.localStorage.setItem("tr850", SENTINEL);
    return page;
}

for (const lang of ["IT", "EN"]) {
    test(`every operation with ${lang} firmware: text, model update, storage`, async (t) => {
        for (const row of COMMANDS) {
            const expectedText = lang === "IT" ? row.it : row.en;
            await t.test(`${row.op} sends "${expectedText}"`, async () => {
                const { T, window, serial, sent, plain } = await prepared(lang);
                const promise = T[row.op](...structuredClone(row.args));
                const order = [];
                promise.done(() => order.push(plain(T.tr850)));
                const seen = watch(promise);
                assert.deepEqual(sent(), [expectedText]);
                assert.deepEqual(plain(T.tr850), modelIn(lang), "nothing changes before the reply");
                serial.response.emit(row.reply || "OK");
                assert.equal(seen.state, "resolved");
                const expected = modelIn(lang);
                if (row.update) {
                    row.update(expected);
                }
                assert.deepEqual(plain(T.tr850), expected);
                assert.deepEqual(order, [expected], "the model is updated before the caller's continuations");
                const saved = row.update !== null && row.saved !== false;
                assert.equal(window.localStorage.getItem("tr850"), saved ? JSON.stringify(T.tr850) : SENTINEL);
                assert.equal(window.sessionStorage.getItem("password"), saved ? PASSWORD : null);
                assert.deepEqual(sent().slice(1), row.then || []);
            });
        }
    });
}

test("every operation, and the reading it may start, takes its command words from the word table", async () => {
    const { T, serial, sent } = await prepared("EN");
    // Each word's English form made unmistakable: a word written anywhere else shows.
    T._words = Object.fromEntries(Object.keys(T._words).map((word, i) => [word, { IT: word, EN: `WORD${i}` }]));
    for (const row of COMMANDS.filter(({ op }) => op !== "upgradeFw")) {
        const before = sent().length;
        T[row.op](...structuredClone(row.args));
        for (const answer of [row.reply || "OK", ...(row.then || []).map(() => "OK")]) {
            serial.response.emit(answer);
        }
        const texts = sent().slice(before);
        assert.equal(texts.length, 1 + (row.then || []).length, row.op);
        for (const text of texts) {
            assert.match(text, /^WORD[0-9]+( |$)/, row.op);
        }
    }
});

// The operations whose commands leave the unit's configuration as it was: the reads and the
// switching of outputs and counters.
const KEEPING = new Set(["start", "stop", "on", "off", "km740reqcfg", "km740getcfg", "stato"]);

test("which command lines may change the configuration, in either language and any case", async () => {
    const { T } = await prepared("IT");
    for (const row of COMMANDS) {
        for (const text of [row.it, row.en, row.en.toLowerCase(), `  ${row.it}`]) {
            assert.equal(T.mayChangeConfiguration(text), !KEEPING.has(row.op), `${row.op}: ${JSON.stringify(text)}`);
        }
    }
    // [typed, may change, its word]
    for (const [text, changes, word] of [
        ["DEVCONF $$$$", false, "DEVCONF"],
        ["stat", false, "STAT"],
        ["conf ai 4321 1 T 0 10 0 V", true, "CONF AI"],
        ["CONF DO", true, "CONF DO"],
        ["CONF", true, "CONF"],
        ["CONFAI 4321", true, "CONFAI"],
        ["STATOBOOT 4321 ON", true, "STATOBOOT"],
        ["ONRING 4321 1 +39 3", true, "ONRING"],
        ["OFF\t1", false, "OFF"],
        ["HELLO", true, "HELLO"],
    ]) {
        assert.equal(T.mayChangeConfiguration(text), changes, text);
        assert.equal(T.commandWordOf(text), word, text);
    }
});

test("a failed operation changes neither the model nor storage", async (t) => {
    for (const row of COMMANDS) {
        await t.test(row.op, async () => {
            const { T, window, serial, plain } = await prepared("IT");
            const seen = watch(T[row.op](...structuredClone(row.args)));
            serial.timeout.emit("Timeout");
            assert.deepEqual([seen.state, seen.value], ["rejected", "Timeout"]);
            assert.deepEqual(plain(T.tr850), modelIn("IT"));
            assert.equal(window.localStorage.getItem("tr850"), SENTINEL);
        });
    }
});

test("an operation while another is pending fails at once with the busy message", async () => {
    const { T, sent } = await prepared("IT");
    T.on("1");
    const seen = watch(T.setNome("X"));
    assert.deepEqual([seen.state, seen.value], ["rejected", BUSY]);
    assert.deepEqual(sent(), ["ON 1"]);
});

test("a model without a firmware language uses the Italian words; an unknown code too", async () => {
    const { T } = await loadModel();
    const words = () => ["NOME", "STATO", "DEVCONF", "NORMALE"].map(T._c);
    for (const lang of [undefined, "DE", "", "__proto__", "hasOwnProperty"]) {
        T.tr850.versione.lang = lang;
        assert.deepEqual(words(), ["NOME", "STATO", "DEVCONF", "NORMALE"], String(lang));
    }
    T.tr850.versione.lang = "EN";
    assert.deepEqual(words(), ["NAME", "STAT", "DEVCONF", "NORMAL"]);
});

const CTRL = ["\r", "\n", "\x1b", "\x00", "\x7f", "\t", "\x01", "\u0085", "\u009f", "\u2028", "\u2029"];

// Arguments that the unit would take as a second command, a line end or extra tokens: the
// operation refuses them, naming the field, and sends nothing.
const BAD_ARGUMENTS = [
    ...CTRL.map((c) => ({ op: "setNome", args: [`A${c}B`], field: "nome", why: "control" })),
    { op: "setNome", args: ["A B"], field: "nome", why: "spaces" },
    { op: "setNome", args: ["X"], password: "12 34", field: "password", why: "spaces" },
    { op: "setNome", args: ["X"], password: "1234\r", field: "password", why: "control" },
    { op: "setResetAllarmi", args: ["1", "600 1"], field: "period", why: "spaces" },
    { op: "eseguicomando", args: [{ n: "1", HL: "H", utente: "USER1", comando: "ON 1\r\nDEFAULT 1234" }], field: "comando", why: "control" },
    { op: "eseguicomando", args: [{ n: "1", HL: "H", utente: "MARIO ROSSI", comando: "ON 1" }], field: "utente", why: "spaces" },
    { op: "setport", args: ["rs232", { baudrate: "1", "parità": "N 8", bit_dati: "8", bit_stop: "1" }], field: "parità", why: "spaces" },
    { op: "addUser", args: [{ numero: "+1", nome: "A\x00", livello: "1", allarmi: "0", abilitazioni: [] }], field: "nome", why: "control" },
    { op: "addUser", args: [{ numero: "+1", nome: "A", livello: "1", allarmi: "0", abilitazioni: ["AI1 DI2"] }], field: "abilitazioni", why: "spaces" },
    { op: "addUser", args: [{ numero: "+1", nome: "A", livello: "1", allarmi: "0", abilitazioni: ["AI1\n"] }], field: "abilitazioni", why: "control" },
    { op: "deleteUser", args: ["+39 333"], field: "numOrName", why: "spaces" },
    { op: "setSquillo", args: [{ n: "1", numero: "+1\r", modo: "1" }], field: "numero", why: "control" },
    { op: "setRing", args: [{ numero: "+1 2", ring: "1" }], field: "numero", why: "spaces" },
    { op: "termostato", args: ["1", "ON\r\nDEFAULT"], field: "onOff", why: "control" },
    { op: "start", args: ["1 2"], field: "n", why: "spaces" },
    { op: "confAi", args: [{ n: "1", etichetta: "T\nX", min: 0, max: 1, um: "m", decimali: "0" }], field: "etichetta", why: "control" },
    { op: "confAi", args: [{ n: "1", etichetta: "T", min: 0, max: 1, um: "m s", decimali: "0" }], field: "um", why: "spaces" },
    { op: "setterm", args: [{ n: "1", etichetta: "T", min: "700", max: "-80", soglia: "1 0", out: "1", ingresso: "1" }], field: "soglia", why: "spaces" },
    { op: "allarmeai", args: [{ n: "1", AB: "A", valore: "1 2", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "M" }], field: "valore", why: "spaces" },
    { op: "allarmeai", args: [{ n: "1", AB: "A", valore: "1", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "HIGH\nLEVEL" }], field: "messaggio", why: "control" },
    { op: "confDi", args: [{ n: "1", etichetta: "D", modo: "0", mnem0: "Off\r", mnem1: "On" }], field: "mnem0", why: "control" },
    { op: "contatore", args: [{ n: "1", inizio: "0", invio: "1", fine_conteggio: "9 9", out: "1" }], field: "fine_conteggio", why: "spaces" },
    { op: "allarmeDi", args: [{ n: "1", HL: "H", ritardo: "0", messaggio: "DOOR\x1b" }], field: "messaggio", why: "control" },
    { op: "confDo", args: [{ n: "1", etichetta: "D", modo: "0", mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "1 0" }], field: "impulso", why: "spaces" },
    { op: "addExpansion", args: [{ tipo: "10", indirizzo: "7\r\n" }], field: "indirizzo", why: "control" },
    { op: "km740setcfg", args: [{ indirizzo: "7", hex: "9 1" }], field: "hex", why: "spaces" },
    { op: "upgradeFw", args: ["C:\\fw\n.mhx"], field: "path", why: "control" },
    // The dump's field separator, in any argument, free texts included.
    { op: "setNome", args: ["O'BRIEN"], field: "nome", why: "apostrophe" },
    { op: "setNome", args: ["X"], password: "12'4", field: "password", why: "apostrophe" },
    { op: "setCentro", args: ["+39'1"], field: "centro", why: "apostrophe" },
    { op: "eseguicomando", args: [{ n: "1", HL: "H", utente: "USER1", comando: "DON'T STOP" }], field: "comando", why: "apostrophe" },
    { op: "addUser", args: [{ numero: "+1", nome: "A", livello: "1", allarmi: "0", abilitazioni: ["AI'1"] }], field: "abilitazioni", why: "apostrophe" },
    { op: "allarmeDi", args: [{ n: "1", HL: "H", ritardo: "0", messaggio: "L'ALLARME" }], field: "messaggio", why: "apostrophe" },
    { op: "confDo", args: [{ n: "1", etichetta: "D", modo: "0", mnem0: "Off", mnem1: "On'", ritardo: "0", impulso: "1" }], field: "mnem1", why: "apostrophe" },
    { op: "on", args: ["1'"], field: "n", why: "apostrophe" },
    // The unit's page marker, which every later dump would cut out as one.
    { op: "allarmeai", args: [{ n: "1", AB: "A", valore: "1", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "LOW 1/$$$$" }], field: "messaggio", why: "marker" },
    { op: "eseguicomando", args: [{ n: "1", HL: "H", utente: "USER1", comando: "ACCENDI 1/$$$$" }], field: "comando", why: "marker" },
    { op: "setNome", args: ["UNIT12/$$$$/1"], field: "nome", why: "marker" },
    // The unit's completion text naming its command, which a dump's reader takes off a record's end.
    { op: "allarmeai", args: [{ n: "1", AB: "A", valore: "1", HL: "H", ritardo: "0", out: "0", modo: "1", messaggio: "LOW COMANDO [DEVCONF] ESEGUITO" }],
        field: "messaggio", why: "completion" },
    { op: "eseguicomando", args: [{ n: "1", HL: "H", utente: "USER1", comando: "COMMAND [ON] OK " }], field: "comando", why: "completion" },
];

// The arguments as the pages name them.
const LABELS = {
    abilitazioni: "Variables", centro: "Service center", comando: "Command", etichetta: "Name", fine_conteggio: "End",
    hex: "Analog inputs configuration", impulso: "Pulse duration", indirizzo: "Modbus address", messaggio: "Message",
    mnem0: "Label open", mnem1: "Label close", n: "Digital output", nome: "Name", numOrName: "User", numero: "Phone number",
    onOff: "onOff", "parità": "Parity", password: "Password", path: "path", period: "Send alarm periodically", soglia: "Threshold",
    um: "Units", utente: "User", valore: "Threshold",
};
const WHY = { control: "holds a control character", spaces: "must not hold spaces", apostrophe: "must not hold apostrophes",
    marker: "must not hold digits followed by \"/$$$$\"",
    completion: "must not end like the unit's completion text (a word in brackets between COMANDO and ESEGUITO, or between COMMAND and OK)" };

test("bad command arguments are refused before anything is sent", async (t) => {
    for (const row of BAD_ARGUMENTS) {
        await t.test(`${row.op}: ${row.why} in "${row.field}"`, async () => {
            const { T, window, sent, plain } = await prepared("IT");
            if (row.password !== undefined) {
                T.password = row.password;
            }
            const seen = watch(T[row.op](...structuredClone(row.args)));
            assert.deepEqual([seen.state, seen.value], ["rejected", `The field "${LABELS[row.field]}" ${WHY[row.why]}`]);
            assert.deepEqual(sent(), []);
            assert.deepEqual(plain(T.tr850), modelIn("IT"));
            assert.equal(window.localStorage.getItem("tr850"), SENTINEL);
        });
    }
});

test("batch: steps one after the other, progress, results and the alerts", async () => {
    const { T, window, serial, sent, plain } = await prepared("IT");
    const alertsHeld = () => window.localStorage.getItem("disableCommAlert") === "true";
    const batch = T.batch(["setNome", "on", "setNumero"], [["A"], ["2"], ["+1"]]);
    const seen = watch(batch);
    const held = [alertsHeld()];
    assert.deepEqual(sent(), ["NOME 4321 A"]);
    serial.response.emit("R1");
    held.push(alertsHeld());
    serial.response.emit("R2");
    held.push(alertsHeld());
    assert.deepEqual(sent(), ["NOME 4321 A", "ON 2", "NUMERO 4321 +1"]);
    serial.response.emit("R3");
    assert.deepEqual(held, [true, true, false], "held until the last step starts");
    assert.equal(seen.state, "resolved");
    assert.deepEqual(plain(seen.value), [{ 0: "R1", 1: "R2", 2: "R3" }, {}, 3]);
    assert.deepEqual(seen.progress, [undefined, "1/3", "2/3", "3/3"], "a late continuation first gets the remembered notice");
    assert.equal(T.tr850.nome, "A");
    assert.equal(T.tr850.numero, "+1");
});

test("batch: under an outer hold the alerts stay held to the end, failure included", async () => {
    const { T, window, serial } = await prepared("IT");
    const release = window.Alerts.hold();
    const held = () => window.localStorage.getItem("disableCommAlert") === "true";
    const seen = watch(T.batch(["setNome", "setNumero"], [["A"], ["+1"]]));
    serial.response.emit("R1");
    assert.ok(held(), "the last step starts held");
    serial.timeout.emit("Timeout");
    assert.equal(seen.state, "rejected");
    assert.ok(held(), "the outer hold decides");
    release();
    assert.ok(!held());
});

test("batch: an empty batch resolves at once and leaves the alerts alone", async () => {
    const { T, window, sent, plain } = await prepared("IT");
    const seen = watch(T.batch([], []));
    assert.equal(seen.state, "resolved");
    assert.deepEqual(plain(seen.value), [{}, {}, 0]);
    assert.deepEqual(seen.progress, []);
    assert.deepEqual(sent(), []);
    assert.equal(window.localStorage.getItem("disableCommAlert"), null);
});

test("batch: a one-step batch shows the alert for its only command", async () => {
    const { T, window, serial } = await prepared("IT");
    const seen = watch(T.batch(["on"], [["1"]]));
    assert.equal(window.localStorage.getItem("disableCommAlert"), null);
    serial.response.emit("OK");
    assert.equal(seen.state, "resolved");
});

// A failed step ends the batch, lifts the alert suppression and rejects with the failures.
const BATCH_FAILURES = [
    { name: "a time-out", fail: (serial) => serial.timeout.emit("Timeout"), message: "Timeout", sentCount: 2 },
    { name: "a serial error", fail: (serial) => serial.error.emit("Can't open port"), message: "Can't open port", sentCount: 2 },
    { name: "a bad argument", badName: "A B", message: 'The field "Name" must not hold spaces', sentCount: 1 },
];

for (const { name, fail, badName, message, sentCount } of BATCH_FAILURES) {
    test(`batch: a step that fails with ${name} ends the batch and rejects it`, async () => {
        const { T, window, serial, sent, plain, $ } = await loadModel({ start: true });
        T._parseConfiguration(reply(FULL_BODY));
        T.password = PASSWORD;
        const seen = watch(T.batch(["setNumero", "setNome", "setCentro"], [["+1"], [badName || "B"], ["+2"]]));
        serial.response.emit("R1");
        if (fail) {
            fail(serial);
        }
        assert.equal(seen.state, "rejected");
        assert.deepEqual(plain(seen.args), [{ 1: message }, { 0: "R1" }, 3]);
        assert.equal(sent().length, sentCount);
        assert.equal(window.localStorage.getItem("disableCommAlert"), null, "the alerts are back");
        assert.equal(T.tr850.numero, "+1");
        assert.equal(T.tr850.nome, "TESTUNIT");
        if (fail) {
            assert.notEqual($("#command_sent_error").css("display"), "none", "the error alert shows");
        }
        serial.response.emit("late");
        assert.equal(sent().length, sentCount, "nothing follows");
    });
}

test("batch: an operation that does not exist fails its step", async () => {
    const { T, serial, sent, plain } = await prepared("IT");
    const seen = watch(T.batch(["setNome", "noSuchCommand"], [["A"], []]));
    serial.response.emit("OK");
    assert.equal(seen.state, "rejected");
    assert.deepEqual(plain(seen.value), { 1: "Unknown operation: noSuchCommand" });
    assert.equal(sent().length, 1);
});

// Lines of the status reply and what they set; every other value stays.
const STATUS_LINES = [
    { reply: "AI1: 12.5 V", update: (m) => { m.ais[0].stato = "12.5 V"; } },
    { reply: "TEMP1: 21.5 C", update: (m) => { m.termostato[0].stato = "21.5 C"; } },
    { reply: "temp1:21.5 C", update: (m) => { m.termostato[0].stato = "21.5 C"; } },
    { reply: "PRESS: 20 C", update: (m) => { m.ais[1].stato = "20 C"; } },
    { reply: "DI2: 57", update: (m) => { m.dis[1].stato = "57"; } },
    { reply: "DO1: On", update: (m) => { m.dos[0].stato = "On"; } },
    { reply: "level: 3.2", update: (m) => { m.ais[0].stato = "3.2"; } },
    { reply: "DOOR: 0", update: (m) => { m.dis[0].stato = "0"; } },
    { reply: "VALVE:   Shut", update: (m) => { m.dos[1].stato = "Shut"; } },
    { reply: "AI1: 12:30", update: (m) => { m.ais[0].stato = "12"; } },
    { reply: "CMD:STATO\r\n  AI1: 1 \r\n\r\n AI2: 2\n", update: (m) => { m.ais[0].stato = "1"; m.ais[1].stato = "2"; } },
    { reply: "AI9: 1\r\nNOBODY: 3\r\nNO COLON\r\n   \r\nCMD: 5", update: () => {} },
];

test("status reply lines", async (t) => {
    for (const { reply: text, update } of STATUS_LINES) {
        await t.test(JSON.stringify(text), async () => {
            const { T, window, serial, plain } = await prepared("IT");
            T.stato();
            serial.response.emit(text);
            const expected = modelIn("IT");
            update(expected);
            assert.deepEqual(plain(T.tr850), expected);
            assert.equal(window.localStorage.getItem("tr850"), JSON.stringify(T.tr850));
        });
    }
});

const KM740_BYTES = [
    { cfg: { ai4: "00", ai3: "00", ai2: "00", ai1: "00" }, hex: "00" },
    { cfg: { ai4: "00", ai3: "00", ai2: "00", ai1: "01" }, hex: "01" },
    { cfg: { ai4: "10", ai3: "00", ai2: "00", ai1: "00" }, hex: "80" },
    { cfg: { ai4: "10", ai3: "01", ai2: "00", ai1: "01" }, hex: "91" },
    { cfg: { ai4: "00", ai3: "00", ai2: "10", ai1: "10" }, hex: "0A" },
];

test("KM740 configuration byte to text and back", async () => {
    const { T, plain } = await loadModel();
    for (const { cfg, hex } of KM740_BYTES) {
        assert.equal(T.km740CfgToHex(cfg), hex);
        assert.deepEqual(plain(T.km740HexToCfg(hex)), cfg);
    }
    assert.deepEqual(plain(T.km740HexToCfg("ZZ")), { ai4: "", ai3: "", ai2: "", ai1: "" });
    assert.deepEqual(plain(T.km740HexToCfg("1FF")), { ai4: "11", ai3: "11", ai2: "11", ai1: "111" });
});

const GETCFG_REPLIES = [
    { reply: "KM740 CFG: a", hex: "0A" },
    { reply: "CMD:KM740GETCFG 1234\r\nKM740 CFG: 91\r\n COMMAND [KM740GETCFG] OK\r\n", hex: "91" },
    { reply: "USB_Ready\nCMD:KM740GETCFG  1234  KM740 CFG:5", hex: "05" },
    { reply: "KM740 CFG: 3f KM740 CFG: 11", hex: "3F" },
    { reply: "KM740 CFG:", hex: "0" },
    { reply: "NOISE\nKM740 CFG: 91", hex: "00" },
    { reply: "ERRORE\r\n", hex: "00" },
    { reply: "", hex: "00" },
];

test("KM740GETCFG replies", async () => {
    const { T } = await loadModel();
    for (const { reply: text, hex } of GETCFG_REPLIES) {
        T._parseGetCfg(text);
        assert.equal(T.tr850.hex, hex, JSON.stringify(text));
    }
});

const TIPI = [
    ["1", "16 digital input"], ["2", "8 digital output"], ["3", "8 analog input and 4 digital output"], ["4", "16 digital output"],
    ["5", "4 analog inputs"], ["6", "4 temperature probes"], ["7", "6 digital inputs and 6 digital outputs"], ["8", "4 analog inputs"],
    ["9", "4 temperature probes"], ["10", "4 analog inputs black"], [10, "4 analog inputs black"],
    ["010", undefined], ["11", undefined], ["", undefined], ["constructor", undefined], [undefined, undefined],
];

test("expansion type descriptions", async () => {
    const { T } = await loadModel();
    for (const [tipo, text] of TIPI) {
        assert.equal(T.espTipoToString(tipo), text, String(tipo));
    }
});

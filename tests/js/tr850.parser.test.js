"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, watch, IDENTITY, FULL_BODY, FULL_MODEL, reply, maximalDump } = require("./fixtures/tr850");

const LF = "\n";
const CRLF = "\r\n";

// The value at a dotted path ("dos.0.squilli"); "" is the whole model.
function at(model, path) {
    return path === "" ? model : path.split(".").reduce((value, key) => (value === undefined ? undefined : value[key]), model);
}

const PUMP = "6:1'PUMP'0'Off'On'0'0";
const PUMP_MODEL = { n: "1", etichetta: "PUMP", modo: "0", mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "0", stato: "Off", squilli: [] };
const NO_RULE = { n: "", utente: "", comando: "", HL: "H" };

// Each case: the reply as lines (a line "k/$$$$" is a page marker) or as a ready text, the line
// breaks to try, and the expected values at model paths.
const CASES = [
    { name: "the unit's whole answer with every section", text: (eol) => reply(FULL_BODY, eol), expect: { "": FULL_MODEL } },
    { name: "a page marker between two fields", lines: [IDENTITY, "6:1'PUMP'0'", "2/$$$$/1", "Off'On'0'0"], expect: { dos: [PUMP_MODEL] } },
    { name: "a page marker inside a field's text", lines: [IDENTITY, "1:1'LEV", "2/$$$$", "EL'0'1000'1'm'25"],
        expect: { ais: [{ n: "1", etichetta: "LEVEL", min: 0, max: 100, decimali: "1", um: "m", stato: "25" }] } },
    { name: "a page marker inside a section's first record", lines: [IDENTITY, "0:+0003'US", "3/$$$$", "ER1'2'1'0'0'AI1", "7:1'2"],
        expect: { "utenti.0.nome": "USER1", "utenti.0.abilitazioni": ["AI1"], espansioni: [{ tipo: "1", indirizzo: "2" }] } },
    { name: "a page marker between records", lines: [IDENTITY, "7:1'2", "", "2/$$$$/1", "3'4"],
        expect: { espansioni: [{ tipo: "1", indirizzo: "2" }, { tipo: "3", indirizzo: "4" }] } },
    { name: "a page marker inside the identity line", lines: ["TESTUNIT'+0001'2.1", "2/$$$$/1", ".0 IT'2.0'1'0'0'1'0'1'+0002'0'18"], expect: { versione: { hw: "2.0", fw: "2.1.0", lang: "IT" }, allarmi: "1" } },
    { name: "a page marker inside a record's last field", lines: [IDENTITY, "0:+0003'USER1'2'1'0'0'AI1 D", "2/$$$$/1", "I1,2", "+0004'B'1'0'0'0'"],
        expect: { "utenti.0.abilitazioni": ["AI1", "DI1", "DI2"], "utenti.length": 2 } },
    { name: "a page marker inside the execute-command record", lines: [IDENTITY, "8:2'H'+00", "4/$$$$/1", "03'ON 1", "9:0'1'0'8'1"],
        expect: { eseguiComando: { n: "2", HL: "H", utente: "+0003", comando: "ON 1" }, "rs232.baudrate": "1" } },
    { name: "a page marker between the CR and the LF of a line break", eols: [CRLF], text: () => `${IDENTITY}\r\n7:1'2\r\r\n2/$$$$/1\r\n\n3'4\r\n`,
        expect: { espansioni: [{ tipo: "1", indirizzo: "2" }, { tipo: "3", indirizzo: "4" }] } },
    ...["USB_Ready", "USB VCOMM Reconnected"].map((notice) => ({
        name: `the notice "${notice}" between pages inside a record`, lines: [IDENTITY, "6:1'PU", notice, "2/$$$$/1", "MP'0'Off'On'0'0"],
        expect: { dos: [PUMP_MODEL] },
    })),
    { name: "a notice between pages after a record", lines: [IDENTITY, "7:1'2", "", "USB VCOMM Reconnected", "2/$$$$/1", "3'4"],
        expect: { espansioni: [{ tipo: "1", indirizzo: "2" }, { tipo: "3", indirizzo: "4" }] } },
    { name: "a notice after a page marker", lines: [IDENTITY, "6:1'PU", "2/$$$$/1", "USB VCOMM Reconnected", "MP'0'Off'On'0'0"], expect: { dos: [PUMP_MODEL] } },
    { name: "the echo joined to the identity line", lines: ["CMD:DEVCONF  $$$$", "1/$$$$", IDENTITY], expect: { nome: "TESTUNIT", segnale: "18" } },
    { name: "a line in another echo form stays as it is", lines: ["CMD:DEVCONF X COMMAND END'+1'1.0 IT'2.0'1'0'0'1'0'1'+0002'0'18"], expect: { nome: "CMD:DEVCONF X COMMAND END" } },
    ...["USB_Ready", "USB VCOMM Reconnected", "USB VCOMM Connected"].map((notice) => ({
        name: `the notice "${notice}" in front of a line`, lines: [notice, notice + IDENTITY, notice + "7:1'2"],
        expect: { nome: "TESTUNIT", espansioni: [{ tipo: "1", indirizzo: "2" }] },
    })),
    ...[" COMANDO [DEVCONF] ESEGUITO", "COMMAND [DEVCONF] OK", "COMMAND END", "FINE COMANDO", "COMANDO X ESEGUITO Y ESEGUITO"].map((completion) => ({
        name: `the completion text "${completion}"`, lines: [IDENTITY, "7:1'2", completion], expect: { espansioni: [{ tipo: "1", indirizzo: "2" }] },
    })),
    { name: "a completion text naming its command after a record on its line", lines: [IDENTITY, "7:1'2 COMMAND [DEVCONF] OK"],
        expect: { espansioni: [{ tipo: "1", indirizzo: "2" }] } },
    // A record's texts are the user's: completion words in them stay.
    { name: "completion words in an analog alarm's message", lines: [IDENTITY, "2:1'A'900'H'10'1'1'COMMAND SENT OK"], expect: { "allarmiAi.0.messaggio": "COMMAND SENT OK" } },
    { name: "completion words in a digital alarm's message", lines: [IDENTITY, "5:1'H'0'FINE COMANDO POMPA", "2'L'0'COMANDO ESEGUITO"],
        expect: { "allarmiDi.0.messaggio": "FINE COMANDO POMPA", "allarmiDi.1.messaggio": "COMANDO ESEGUITO" } },
    { name: "an output's label and state text with completion words", lines: [IDENTITY, "6:1'REMOTE_COMMAND'0'Off'OK'0'1'0"],
        expect: { dos: [{ ...PUMP_MODEL, etichetta: "REMOTE_COMMAND", mnem1: "OK", stato: "OK" }] } },
    { name: "completion words at the end of a record's line", lines: [IDENTITY, "8:2'H'+0003'ON 1 COMMAND END"], expect: { "eseguiComando.comando": "ON 1 COMMAND END" } },
    { name: "a firmware in English", lines: ["UNIT'+1'3.0 EN'2.0'1'0'0'1'0'1'+0002'0'18"], expect: { versione: { hw: "2.0", fw: "3.0", lang: "EN" }, segnale: "18" } },
    // An identity line followed by sections may leave out its last fields; alone, it may have
    // been cut.
    { name: "an identity line of twelve fields", lines: ["UNIT'+1'3.0 EN'2.0'1'0'0'1'0'1'+0002'0", "7:1'2"],
        expect: { versione: { hw: "2.0", fw: "3.0", lang: "EN" }, soloModem: "0", segnale: undefined, "espansioni.length": 1 } },
    { name: "an identity line up to the firmware field", lines: ["UNIT'+1'3.0 EN", "7:1'2"], expect: { versione: { fw: "3.0", lang: "EN" }, allarmi: undefined } },
    { name: "an identity line alone without its last fields", lines: ["UNIT'+1'3.0 EN'2.0"], refused: "holds 4 of the 13 fields",
        expect: { versione: { hw: "2.0", fw: "3.0", lang: "EN" }, allarmi: undefined, segnale: undefined } },
    { name: "an identity line that stops before the firmware field", lines: ["UNIT'+1", "7:1'2"], refused: "holds 2 of the 13 fields", expect: { nome: "UNIT" } },
    { name: "a firmware field without language", lines: ["UNIT'+1'3.0'2.0'1'0'0'1'0'1'+0002'0'18"], expect: { versione: { fw: "3.0", hw: "2.0" }, nome: "UNIT" } },
    { name: "a firmware language other than IT and EN", lines: ["UNIT'+1'3.0 DE'2.0'1'0'0'1'0'1'+0002'0'18"], expect: { "versione.lang": "DE" } },
    { name: "an apostrophe in the unit's name", lines: ["O'BRIEN'+1'3.0 IT'2.0'1'0'0'1'0'1'+0002'0'18"], refused: "holds 14 fields",
        expect: { nome: "O", numero: "BRIEN" } },
    { name: "a garbled line", lines: ["x'y'z"], refused: "\"x'y'z\", holds 3 of the 13 fields", expect: { nome: "x", utenti: [] } },
    { name: "thermostats after the tags 1:3:", lines: [IDENTITY, "1:3:1'TEMP1'700'-80'215'1'1'1'0'21.5", "2:1'A'5'H'0'0'1'HOT"],
        expect: { ais: [], "termostato.0.etichetta": "TEMP1", "termostato.0.stato": "21.5", "allarmiAi.0.messaggio": "HOT" } },
    { name: "thermostats without their temperature", lines: [IDENTITY, "3:1'T1'700'-80'215'1'1'1'0'", "2'T2'700'-80'200'2'2'0'0"],
        expect: { "termostato.0.stato": "...", "termostato.1.stato": "...", "termostato.1.messterm": "0", "termostato.length": 2 } },
    // Joined, the two would hold more fields than a thermostat has.
    { name: "a nine-field thermostat followed by another stays apart", lines: [IDENTITY, "3:1'T1'700'-80'215'1'1'1'0", "2'T2'700'-80'200'2'2'0'0'1"],
        expect: { "termostato.0.stato": "...", "termostato.1.stato": "1", "termostato.length": 2 } },
    { name: "analog ranges scaled by the decimals", lines: [IDENTITY, "1:1'A'0'1000'1'm'1", "2'B'-250'1600'2'bar'2", "3'C'5'7''V'3", "4'D'x'7'0'V'4", "5'E'3'4"],
        refused: "record 5 of the analog inputs is cut short",
        expect: { "ais.0.max": 100, "ais.1.min": -2.5, "ais.1.max": 16, "ais.2.min": 5, "ais.3.min": null, "ais.4": { n: "5", etichetta: "E", min: 3, max: 4 } } },
    { name: "a digital input broken after its last apostrophe is joined", lines: [IDENTITY, "4:1'DOOR'0'Open'Closed'", "1", "2'GATE'0'Open'Closed'0"],
        expect: { dis: [{ n: "1", etichetta: "DOOR", modo: "0", mnem0: "Open", mnem1: "Closed", stato: "1" },
            { n: "2", etichetta: "GATE", modo: "0", mnem0: "Open", mnem1: "Closed", stato: "0" }] } },
    { name: "a record is joined once at most", lines: [IDENTITY, "5:1'H", "'5", "'DOOR"], refused: "record 2 of the digital alarms is cut short",
        expect: { allarmiDi: [{ n: "1", HL: "H", ritardo: "5" }, { n: "", HL: "DOOR" }] } },
    // The reply's last record may have been cut by the line; one the unit printed more after
    // is whole, whatever it leaves out.
    { name: "a short last record keeps its missing fields undefined", lines: [IDENTITY, "2:1'A'5"], refused: "record 1 of the analog alarms is cut short",
        expect: { allarmiAi: [{ n: "1", AB: "A", valore: "5" }] } },
    { name: "a short record with more after it", lines: [IDENTITY, "2:1'A'5", "7:1'2"], expect: { allarmiAi: [{ n: "1", AB: "A", valore: "5" }], "espansioni.length": 1 } },
    { name: "a counter cut after its state at the reply's end", lines: [IDENTITY, "4:2'M'1'Off'On'0'123"], refused: "record 1 of the digital inputs is cut short",
        expect: { "dis.0.stato": "123", "dis.0.invio": undefined } },
    { name: "a counter short of its fields before the next section", lines: [IDENTITY, "4:2'M'1'Off'On'0'123", "5:1'H'5'DOOR"],
        expect: { dis: [{ n: "2", etichetta: "M", modo: "1", mnem0: "Off", mnem1: "On", stato: "123", inizio: "123" }], "allarmiDi.length": 1 } },
    { name: "a counter without its last field", lines: [IDENTITY, "4:2'M'1'Off'On'0'123'90'500'2"],
        expect: { dis: [{ n: "2", etichetta: "M", modo: "1", mnem0: "Off", mnem1: "On", stato: "123", inizio: "123", invio: 2, fine_conteggio: "500", out: "2" }] } },
    { name: "a digital input without its state at the reply's end", lines: [IDENTITY, "4:1'DOOR'0'Open'Closed'"], refused: "record 1 of the digital inputs is cut short",
        expect: { "dis.0.stato": "" } },
    { name: "a digital input without its state before the next section", lines: [IDENTITY, "4:1'DOOR'0'Open'Closed'", "5:1'H'5'DOOR"], expect: { "dis.0.stato": "" } },
    { name: "an analog input without its range", lines: [IDENTITY, "1:1'LEVEL", "7:1'2"], expect: { ais: [{ n: "1", etichetta: "LEVEL" }] } },
    { name: "a reply without its last line break nor a completion text", text: (eol) => [IDENTITY, "5:1'H'5'DOOR OPEN"].join(eol),
        expect: { "allarmiDi.0.messaggio": "DOOR OPEN" } },
    { name: "a completion text naming its command after the last record", text: (eol) => [IDENTITY, "5:1'H'5'DOOR OPEN COMANDO [DEVCONF] ESEGUITO"].join(eol),
        expect: { "allarmiDi.0.messaggio": "DOOR OPEN" } },
    // Told by the worker how the reply ended.
    { name: "a reply cut when the unit was unplugged", lines: [IDENTITY, "5:1'H'5'DOOR OPEN"], end: "unplugged",
        refused: "the unit was unplugged while it sent it, in the digital alarms", expect: { "allarmiDi.0.messaggio": "DOOR OPEN" } },
    { name: "a reply still arriving at the longest wait", lines: [IDENTITY], end: "ceiling",
        refused: "still sending it when the longest wait ran out, in the unit's identity", expect: { nome: "TESTUNIT" } },
    { name: "a reply over the limit", lines: [IDENTITY, "7:1'2"], end: "limit", refused: "longer than any configuration and was cut in the expansions",
        expect: { "espansioni.length": 1 } },
    { name: "a whole reply ended by the window", lines: [IDENTITY, "7:1'2"], end: "window", expect: { "espansioni.length": 1 } },
    { name: "a counter's period of 90 seconds is 2 minutes", lines: [IDENTITY, "4:2'M'1'Off'On'0'123'90'500'2'1"],
        expect: { dis: [{ n: "2", etichetta: "M", modo: "1", mnem0: "Off", mnem1: "On", stato: "123", inizio: "123", invio: 2, fine_conteggio: "500", out: "2", enable: "1" }] } },
    { name: "a counter's period of 89 seconds is 1 minute", lines: [IDENTITY, "4:2'M'1'Off'On'0'7'89'500'2'0"], expect: { "dis.0.invio": 1, "dis.0.stato": "7" } },
    { name: "an output without state and pulse fields", lines: [IDENTITY, "6:1'PUMP'0'Off'On'0"], expect: { "dos.0.stato": "On", "dos.0.impulso": "0" } },
    { name: "an output without its pulse field", lines: [IDENTITY, PUMP], expect: { dos: [PUMP_MODEL] } },
    { name: "an output state text keeps its inner spaces", lines: [IDENTITY, "6:1'PUMP'0'Off'On '0'1'4  "], expect: { "dos.0.stato": "On ", "dos.0.impulso": "4" } },
    { name: "an empty execute-command section", lines: [IDENTITY, "8:", "9:0'1'0'8'1"], expect: { eseguiComando: NO_RULE, "rs232.baudrate": "1" } },
    { name: "one execute-command line", lines: [IDENTITY, "8:2'L'+0003'OFF 1", "9:0'1'0'8'1"],
        expect: { eseguiComando: { n: "2", HL: "L", utente: "+0003", comando: "OFF 1" }, "rs232.baudrate": "1" } },
    { name: "two execute-command lines", lines: [IDENTITY, "8:2'L'+0003'OFF 1", "3'H'+0004'ON 1", "9:0'1'0'8'1"], expect: { eseguiComando: NO_RULE, "rs232.baudrate": "1" } },
    { name: "a short execute-command line leaves the next section intact", lines: [IDENTITY, "8:2'L", "9:0'1'0'8'1"],
        expect: { eseguiComando: NO_RULE, "rs232.baudrate": "1" } },
    { name: "a short execute-command line at the reply's end", lines: [IDENTITY, "8:2'L"], refused: "record 1 of the execute command is cut short",
        expect: { eseguiComando: NO_RULE } },
    { name: "serial port parity codes", lines: [IDENTITY, "9:0'2'0'8'1", "1'3'1'7'2", "2'4'2'8'1"],
        expect: { rs232: { baudrate: "2", "parità": "N", bit_dati: "8", bit_stop: "1" }, rs485: { baudrate: "4", "parità": "E", bit_dati: "8", bit_stop: "1" } } },
    { name: "an odd parity code", lines: [IDENTITY, "9:1'3'1'7'2"], expect: { "rs485.parità": "O", rs232: { baudrate: "0", "parità": "E", bit_dati: "8", bit_stop: "0" } } },
    { name: "a second ring of a phone number on an output replaces the first", lines: [IDENTITY, PUMP, "10:1'+0003'1", "1'+0003'2"],
        expect: { "dos.0.squilli": [{ n: "1", numero: "+0003", modo: "2" }] } },
    { name: "rings of two phone numbers on an output", lines: [IDENTITY, PUMP, "10:1'+0003'1", "1'+0004'3"],
        expect: { "dos.0.squilli": [{ n: "1", numero: "+0003", modo: "1" }, { n: "1", numero: "+0004", modo: "3" }] } },
    { name: "a ring for an output not listed is dropped", lines: [IDENTITY, PUMP, "10:5'+0003'1"], expect: { dos: [PUMP_MODEL] } },
    { name: "rings before the outputs find none", lines: [IDENTITY, "10:1'+0003'1", PUMP], expect: { dos: [PUMP_MODEL] } },
    { name: "an unknown section is passed over", lines: [IDENTITY, "11:x'y'z", "more'stuff", "7:1'2"], expect: { espansioni: [{ tipo: "1", indirizzo: "2" }], utenti: [] } },
    { name: "a line without a tag after the identity line is passed over", lines: [IDENTITY, "garbage'x", "1'2", "7:1'2"], expect: { espansioni: [{ tipo: "1", indirizzo: "2" }] } },
    { name: "a section tag without a known number", lines: [IDENTITY, "05:1'2", "7:3'4"], expect: { espansioni: [{ tipo: "3", indirizzo: "4" }] } },
    { name: "permission texts", lines: [IDENTITY, "0:+1'A'2'0'0'0'AI1,2 DI3 DO1,4", "+2'B'2'0'0'0'", "+3'C'2'0'0'0'AI1  DI2", "+4'D'2'0'0'0"],
        expect: { "utenti.0.abilitazioni": ["AI1", "AI2", "DI3", "DO1", "DO4"], "utenti.1.abilitazioni": [""],
            "utenti.2.abilitazioni": ["AI1", "", "DI2"], "utenti.3.abilitazioni": [""], "utenti.3.loop": "0" } },
];

function replyText(testCase, eol) {
    return testCase.text ? testCase.text(eol) : testCase.lines.join(eol) + eol;
}

// A reply that is not whole is read as far as it goes, and refused: the parse leaves the model.
test("configuration dump fixtures", async (t) => {
    const { T, plain } = await loadModel();
    for (const testCase of CASES) {
        for (const eol of testCase.eols || [LF, CRLF]) {
            await t.test(`${testCase.name} (${eol === LF ? "LF" : "CR LF"})`, () => {
                const text = replyText(testCase, eol);
                const end = testCase.end === undefined ? undefined : { end: testCase.end };
                const read = T._readConfiguration(text, end);
                const model = plain(read.model);
                for (const [path, value] of Object.entries(testCase.expect)) {
                    assert.deepEqual(at(model, path), value, path);
                }
                T.tr850 = T._initialModel();
                T.tr850.hex = "0A";
                if (testCase.refused === undefined) {
                    assert.equal(read.problem, null);
                    assert.equal(model.hex, undefined, "a parse starts from the initial record");
                } else {
                    assert.ok(read.problem !== null && read.problem.includes(testCase.refused), read.problem);
                }
                if (end === undefined) {
                    assert.equal(T._parseConfiguration(text), testCase.refused === undefined);
                    assert.deepEqual(plain(T.tr850), testCase.refused === undefined ? model : { ...plain(T._initialModel()), hex: "0A" }, "refused, the model stays");
                }
            });
        }
    }
});

test("the largest configuration cut into pages reads as it does in one piece, with either line break", async () => {
    const { T, plain } = await loadModel();
    const read = (text) => {
        assert.equal(T._parseConfiguration(text), true);
        return plain(T.tr850);
    };
    const whole = read(maximalDump(LF, { paged: false }));
    assert.equal(whole.utenti.length, 30);
    assert.equal(whole.dos[7].squilli.length, 30);
    for (const eol of [LF, CRLF]) {
        assert.ok((maximalDump(eol).match(/\/\$\$\$\$/g) || []).length > 40);
        assert.deepEqual(read(maximalDump(eol)), whole);
    }
});

// A reply cut by the line stops anywhere: inside the identity line, a record, a field or a
// page marker. Told cut, it is refused. Ended quietly after the window, as a unit that stops
// sending ends its reply, it is refused or reads as the whole up to its last record: only
// that record may read otherwise, as a unit that leaves fields out does.
// The records of a model's lists in the order the dump prints them, rings last.
function recordLists(model) {
    const lists = ["utenti", "ais", "allarmiAi", "termostato", "dis", "allarmiDi", "dos", "espansioni"].map((list) => [list,
        list === "dos" ? model.dos.map(({ squilli, ...output }) => output) : model[list]]);
    return lists.concat([["squilli", model.dos.flatMap((output) => output.squilli)]]);
}

test("a dump cut anywhere is refused or misreads nothing but its last record", async () => {
    const { T, plain } = await loadModel();
    const replies = [reply(FULL_BODY, LF), reply(FULL_BODY, CRLF), maximalDump(LF), maximalDump(CRLF)];
    for (const whole of replies) {
        const model = plain(T._readConfiguration(whole).model);
        const step = whole.length > 1000 ? 7 : 1;
        for (let at = 1; at < whole.indexOf(" COMANDO [DEVCONF] ESEGUITO"); at += step) {
            const cut = whole.slice(0, at);
            const where = JSON.stringify(cut.slice(-40));
            assert.notEqual(T._readConfiguration(cut, { end: "unplugged" }).problem, null, where);
            const read = T._readConfiguration(cut, { end: "window" });
            if (read.problem !== null) {
                continue;
            }
            const got = recordLists(plain(read.model));
            const expected = new Map(recordLists(model));
            const lastFilled = got.filter(([, records]) => records.length > 0).pop() || [null];
            for (const [list, records] of got) {
                const whole = list === lastFilled[0] ? records.length - 1 : records.length;
                assert.deepEqual(records.slice(0, whole), expected.get(list).slice(0, whole), `${list}: ${where}`);
            }
        }
        assert.equal(T._readConfiguration(whole, { end: "completion" }).problem, null);
    }
});

test("a parse puts back the initial value of every field the dump leaves out", async () => {
    const { T, plain } = await loadModel();
    T._parseConfiguration(reply(FULL_BODY));
    T._parseConfiguration(reply([IDENTITY]));
    const expected = plain(T._initialModel());
    Object.assign(expected, { nome: "TESTUNIT", numero: "+0001", versione: FULL_MODEL.versione, allarmi: "1",
        resetAllarmi: { onoff: "0", period: "0" }, conferma: "1", abilitaTutti: "0", statoBoot: "1", centro: "+0002", soloModem: "0", segnale: "18" });
    assert.deepEqual(plain(T.tr850), expected);
});

// Replies that hold no dump at all, or something that is no dump.
const NOT_DUMPS = [
    { name: "only USB notices", text: "USB_Ready\r\nUSB VCOMM Connected\r\n" },
    { name: "only the echo and a completion text", text: "CMD:DEVCONF $$$$\n COMMAND [DEVCONF] OK\n" },
    { name: "nothing", text: "" },
    { name: "an error text", text: "PASSWORD ERRATA\r\n" },
    { name: "a line of two fields", text: "ERR'42\r\n7:1'2\r\n" },
];

for (const { name, text } of NOT_DUMPS) {
    test(`a reply of ${name} leaves the model as it was`, async () => {
        const { T, plain } = await loadModel();
        T._parseConfiguration(reply(FULL_BODY));
        const before = plain(T.tr850);
        assert.equal(T._parseConfiguration(text), false);
        assert.deepEqual(plain(T.tr850), before);
    });
}

const LOADS = [
    { name: "a dump", signal: "response", text: reply(FULL_BODY, CRLF), state: "resolved", model: FULL_MODEL },
    { name: "only notices", signal: "response", text: "USB_Ready\r\n", state: "rejected", model: "unchanged",
        message: "The configuration arrived incomplete; the one read before is kept (no configuration in the reply)." },
    { name: "an error text", signal: "response", text: "ERRORE SINTASSI\r\n", state: "rejected", model: "unchanged",
        message: "The configuration arrived incomplete; the one read before is kept "
            + "(the first line, \"ERRORE SINTASSI\", holds 1 of the 13 fields of the unit's identity)." },
    { name: "a dump cut inside a record", signal: "response", text: reply(FULL_BODY, CRLF).slice(0, 300), state: "rejected", model: "unchanged",
        message: "The configuration arrived incomplete; the one read before is kept (record 1 of the digital inputs is cut short)." },
    { name: "a time-out", signal: "timeout", text: "Timeout", state: "rejected", model: "unchanged", message: "Timeout" },
    { name: "a dump cut inside a record, in Italian", language: "it-IT", signal: "response", text: reply(FULL_BODY, CRLF).slice(0, 300),
        state: "rejected", model: "unchanged", message: "La configurazione è arrivata incompleta; resta quella letta in precedenza "
            + "(il record 1 della sezione ingressi digitali è troncato)." },
    { name: "an error text, in German", language: "de-DE", signal: "response", text: "ERRORE SINTASSI\r\n", state: "rejected",
        model: "unchanged", message: "Die Konfiguration kam unvollständig an; die zuvor gelesene bleibt erhalten "
            + "(die erste Zeile, „ERRORE SINTASSI“, enthält 1 der 13 Felder der Gerätekennung)." },
];

for (const { name, language, signal, text, state, model, message } of LOADS) {
    test(`loadConfiguration with ${name}`, async () => {
        const stored = { nome: "OLD", versione: { lang: "EN" }, utenti: [] };
        const page = await loadModel({ language, storage: { tr850: JSON.stringify(stored) } });
        const { T, serial, window, plain, sent } = page;
        T.tr850 = JSON.parse(JSON.stringify(stored));
        const seen = watch(T.loadConfiguration());
        assert.deepEqual(sent(), ["DEVCONF $$$$"], "the same request in either language");
        serial[signal].emit(text);
        assert.equal(seen.state, state);
        if (message !== undefined) {
            assert.equal(seen.value, message);
        }
        const expected = model === "unchanged" ? stored : model;
        assert.deepEqual(plain(T.tr850), expected);
        if (state === "resolved") {
            assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")), expected, "stored (again)");
        } else {
            assert.equal(window.localStorage.getItem("tr850"), JSON.stringify(stored), "storage untouched");
        }
        assert.equal(window.sessionStorage.getItem("password"), null, "the load stores no password");
    });
}

test("a configuration that cannot be stored is not put in place", async () => {
    const stored = JSON.stringify({ nome: "OLD", versione: { lang: "IT" }, utenti: [] });
    const { T, serial, window, plain } = await loadModel({ storage: { tr850: stored } });
    T.tr850 = JSON.parse(stored);
    const setItem = window.Storage.prototype.setItem;
    window.Storage.prototype.setItem = function (key, value) {
        if (key === "tr850") {
            throw new Error("quota exceeded");
        }
        return setItem.call(this, key, value);
    };
    const seen = watch(T.loadConfiguration());
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual([seen.state, seen.value], ["rejected", "The configuration could not be stored: quota exceeded"]);
    assert.deepEqual(plain(T.tr850), JSON.parse(stored));
    assert.equal(window.localStorage.getItem("tr850"), stored);
});

test("the model is in place and stored before the caller's continuation runs", async () => {
    const { T, serial, window } = await loadModel();
    const seen = [];
    T.loadConfiguration().done(() => seen.push([T.tr850.nome, JSON.parse(window.localStorage.getItem("tr850")).nome]));
    serial.response.emit(reply(FULL_BODY));
    assert.deepEqual(seen, [["TESTUNIT", "TESTUNIT"]]);
});

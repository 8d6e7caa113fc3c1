"use strict";

// What a save's check finds: the model the operations left against the model the unit's dump
// gives, field by field.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, FULL_MODEL } = require("./fixtures/tr850");

// Each case changes the model the operations left (`left`) and the unit's (`unit`), both
// starting from the same read, and names the fields found.
const CASES = [
    { name: "the same configuration", found: [] },
    { name: "states, counts, the signal and the KM740 byte change by themselves",
        unit: (m) => { m.ais[0].stato = "99"; m.dis[1].stato = "5000"; m.dis[1].inizio = "5000"; m.dos[0].stato = "On"; m.termostato[0].stato = "30.0"; m.segnale = "3"; },
        left: (m) => { m.hex = "91"; }, found: [] },
    { name: "a name the unit did not take", left: (m) => { m.nome = "NEW"; }, found: ["nome"] },
    { name: "numbers and texts alike", left: (m) => { m.resetAllarmi.onoff = 0; m.ais[1].min = "-2.50"; m.dis[1].invio = "002"; }, found: [] },
    { name: "spaces at the ends of a text, which the dump drops", left: (m) => { m.eseguiComando.comando = "ON 1 "; }, found: [] },
    { name: "the rule's user by name, as a page stores it", left: (m) => { m.eseguiComando.utente = "USER1"; }, found: [] },
    { name: "the rule's user is another one", left: (m) => { m.eseguiComando.utente = "ADMIN"; }, found: ["eseguiComando.utente"] },
    { name: "fields the operations' model does not hold are not compared",
        left: (m) => { delete m.utenti[0].loop; delete m.dos[1].impulso; }, unit: (m) => { m.utenti[0].loop = "1"; }, found: [] },
    { name: "a user the unit did not add",
        left: (m) => { m.utenti.push({ numero: "+0009", nome: "NEW", livello: "1", allarmi: "0", abilitazioni: [], ring: "0" }); }, found: ["utenti[+0009]"] },
    { name: "a user the unit did not delete", left: (m) => { m.utenti.splice(1, 1); }, found: ["utenti[+0004]"] },
    { name: "permissions in another order, and none at all",
        left: (m) => { m.utenti[0].abilitazioni = ["DI1", "DI2", "AI1"]; m.utenti[1].abilitazioni = []; }, found: [] },
    { name: "a permission the unit did not take", left: (m) => { m.utenti[0].abilitazioni = ["AI1"]; }, found: ["utenti[+0003].abilitazioni"] },
    { name: "records in another order", left: (m) => { m.allarmiAi.reverse(); m.dos.reverse(); m.espansioni.reverse(); }, found: [] },
    { name: "a ring assignment the unit did not change",
        left: (m) => { m.dos[1].squilli[0].modo = "1"; }, found: ["dos[2].squilli[+0004].modo"] },
    { name: "an alarm is known by its input and letter", left: (m) => { m.allarmiAi[1].valore = "7"; }, found: ["allarmiAi[1 B].valore"] },
    { name: "several fields, in the model's order",
        left: (m) => { m.centro = "+9"; m.allarmi = "0"; m.rs232.baudrate = "5"; m.espansioni.push({ tipo: "7", indirizzo: "13" }); },
        found: ["allarmi", "centro", "espansioni[7 13]", "rs232.baudrate"] },
];

test("what the unit did not take", async (t) => {
    const { T } = await loadModel();
    for (const { name, left, unit, found } of CASES) {
        await t.test(name, () => {
            const expected = structuredClone(FULL_MODEL);
            const read = structuredClone(FULL_MODEL);
            (left || (() => {}))(expected);
            (unit || (() => {}))(read);
            assert.deepEqual(Array.from(T.differences(expected, read)), found);
        });
    }
});

// A thermostat set on the measuring input 1, and what that input then holds on a unit that
// lists it still.
const BOILER = { n: "1", etichetta: "BOILER", min: "700", max: "-80", soglia: 215, out: "1", ingresso: "1" };
const BOILER_INPUT = { etichetta: "BOILER", min: 700, max: -80, um: "C" };

// Each case: the operations a save ran (names and their arguments), what the unit then holds
// (FULL_MODEL changed by `unit`) and the bytes its KM740 modules give, and the writes found
// not taken. Only what the operations wrote counts.
const WRITES = [
    { name: "a name the unit took", ops: [["setNome", "NEW"]], unit: (m) => { m.nome = "NEW"; }, found: [] },
    { name: "a name the unit refused", ops: [["setNome", "NEW"]], found: ["nome"] },
    { name: "fields the save did not write are not its own", ops: [["setNome", "NEW"]],
        unit: (m) => { m.nome = "NEW"; m.utenti.push({ numero: "+0009", nome: "SMS", livello: "1", allarmi: "0", loop: "0", ring: "0", abilitazioni: [""] }); m.centro = "+7"; },
        found: [] },
    { name: "numbers as numbers: 0500 is 500, +50 is 50, 010 is 10",
        ops: [["allarmeai", { n: "1", AB: "A", valore: "+50", HL: "H", ritardo: "010", out: "1", modo: "1", messaggio: "HIGH LEVEL" }],
            ["confAi", { n: "2", etichetta: "PRESS", min: "-2.50", max: "0016", decimali: "2", um: "bar" }]], found: [] },
    { name: "a number the unit holds otherwise", ops: [["allarmeai", { n: "1", AB: "A", valore: "+51", HL: "H", ritardo: "10", out: "1", modo: "1", messaggio: "HIGH LEVEL" }]],
        found: ["allarmiAi[1 A].valore"] },
    { name: "texts as the unit trims them", ops: [["allarmeDi", { n: "1", HL: "H", ritardo: "5", messaggio: " DOOR OPEN  " }]], found: [] },
    { name: "phone numbers are texts", ops: [["setCentro", "0002"]], found: ["centro"] },
    { name: "records the unit does not hold: fewer inputs and outputs",
        ops: [["confDo", { n: "5", etichetta: "O5", modo: "0", mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "0" }],
            ["confDi", { n: "9", etichetta: "I9", modo: "0", mnem0: "Off", mnem1: "On" }],
            ["contatore", { n: "9", inizio: "0", invio: "1", fine_conteggio: "5", out: "" }],
            ["setSquillo", { n: "5", numero: "+0003", modo: "1" }]],
        found: ["dos[5]", "dis[9]", "dos[5].squilli[+0003]"] },
    { name: "a counter's fields, the count aside", ops: [["contatore", { n: "2", inizio: "7", invio: "002", fine_conteggio: "500", out: "2" }]], found: [] },
    { name: "a user added with its ring", ops: [["addUser", { numero: "+0009", nome: "NEW", livello: "1", allarmi: "0", ring: "1", abilitazioni: ["DO1"] }],
        ["setRing", { numero: "+0009", ring: "1" }]], found: ["utenti[+0009]"] },
    { name: "a user rewritten under its number",
        ops: [["deleteUser", "+0003"], ["addUser", { numero: "+0003", nome: "USER1_B", livello: "2", allarmi: "1", ring: "0", abilitazioni: ["AI1", "DI1", "DI2"] }],
            ["setRing", { numero: "+0003", ring: "1" }]],
        unit: (m) => { m.utenti[0].nome = "USER1_B"; }, found: ["utenti[+0003].ring"] },
    { name: "a user not deleted", ops: [["deleteUser", "+0004"]], found: ["utenti[+0004]"] },
    { name: "modules after all were removed", ops: [["deleteAllExpansions"], ["addExpansion", { tipo: "1", indirizzo: "2" }]], found: ["espansioni[10 7]"] },
    { name: "a KM740 byte read back alike", ops: [["km740setcfg", { indirizzo: "7", hex: "91" }]], km740: { 7: "91" }, found: [] },
    { name: "a KM740 byte not taken, or none read", ops: [["km740setcfg", { indirizzo: "7", hex: "91" }], ["km740setcfg", { indirizzo: "8", hex: "01" }]],
        km740: { 7: "00", 8: null }, found: ["espansioni[10 7].hex", "espansioni[10 8].hex"] },
    { name: "a port rate no list holds goes out as 9600", ops: [["setport", "rs485", { baudrate: "9", "parità": "O", bit_dati: "7", bit_stop: "2" }]], found: ["rs485.baudrate"] },
    ...[
        ["a thermostat set on a measuring input the unit still lists", (m) => { Object.assign(m.ais[0], BOILER_INPUT); }, []],
        ["a thermostat set on an input the unit then lists as a thermostat only", (m) => { m.ais.splice(0, 1); }, []],
        ["a thermostat whose input the unit left as it was", () => {}, ["ais[1].etichetta", "ais[1].min", "ais[1].max", "ais[1].um"]],
    ].map(([name, input, found]) => ({
        name, ops: [["setterm", BOILER]], found,
        unit: (m) => { m.termostato.push({ ...BOILER, soglia: "215", termostato: "1", messterm: "0", stato: "20.0" }); input(m); },
    })),
    { name: "an input set measuring and then as a thermostat, on a unit that lists it no more",
        ops: [["confAi", { n: "1", etichetta: "LEVEL", min: 0, max: 100, decimali: "0", um: "m" }], ["setterm", BOILER]],
        unit: (m) => { m.ais.splice(0, 1); m.termostato.push({ ...BOILER, soglia: "215" }); }, found: [] },
    { name: "a thermostat set and then a measuring input again",
        ops: [["setterm", BOILER], ["confAi", { n: "1", etichetta: "LEVEL", min: 0, max: 100, decimali: "1", um: "m" }]],
        unit: (m) => { m.ais.splice(0, 1); }, found: ["ais[1]"] },
    { name: "the rule's user by name", ops: [["eseguicomando", { n: "2", HL: "H", utente: "USER1", comando: "ON 1" }]], found: [] },
    { name: "the periodic alarms' period, sent only when on", ops: [["setResetAllarmi", "1", "600"]], unit: (m) => { m.resetAllarmi = { onoff: "1", period: "600" }; }, found: [] },
];

test("what the unit did not take of what a save wrote", async (t) => {
    const { T } = await loadModel();
    for (const { name, ops, unit, km740, found } of WRITES) {
        await t.test(name, () => {
            const read = structuredClone(FULL_MODEL);
            (unit || (() => {}))(read);
            const writes = T.writes(ops.map((op) => op[0]), ops.map((op) => op.slice(1)));
            assert.deepEqual(Array.from(T.notTaken(writes, read, km740)), found);
        });
    }
});

// A unit may drop a deleted user's ring assignments or keep them: after the deletion, neither
// is a field the save did not take, nor one the unit changed by itself.
test("a deleted user's rings are the deletion's, kept or dropped", async () => {
    const { T } = await loadModel();
    const writes = T.writes(["deleteUser"], [["+0004"]]);
    const expected = structuredClone(FULL_MODEL);
    expected.utenti.splice(1, 1);
    for (const drops of [false, true]) {
        const read = structuredClone(expected);
        if (drops) {
            read.dos[1].squilli = [];
        }
        assert.deepEqual(Array.from(T.notTaken(writes, read)), [], `drops ${drops}`);
        assert.deepEqual(Array.from(T.differences(expected, read)).filter((label) => !T._written(label, writes)), [], `drops ${drops}`);
    }
    // Another user's rings are not the deletion's.
    const other = structuredClone(expected);
    other.dos[0].squilli = [];
    assert.deepEqual(Array.from(T.differences(expected, other)).filter((label) => !T._written(label, writes)), ["dos[1].squilli[+0003]"]);
});

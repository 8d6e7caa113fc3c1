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

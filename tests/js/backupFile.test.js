"use strict";

// Configuration backups: what a file holds, which files are refused before anything is sent,
// and the commands that bring a unit to a backup.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS, FULL_MODEL } = require("./fixtures/tr850");

const NOW = new Date(2026, 11, 15, 10, 30);
const copy = (value) => JSON.parse(JSON.stringify(value));

async function loadBackup() {
    const page = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js"] });
    return { ...page, B: page.window.BackupFile };
}

test("a backup holds the configuration without live values and reads back as it was", async () => {
    const { B, plain } = await loadBackup();
    const backup = plain(B.make(copy(FULL_MODEL), NOW));
    assert.equal(backup.format, "pelinor3-tr850-backup");
    assert.equal(backup.version, 1);
    assert.equal(backup.created, NOW.toISOString());
    assert.deepEqual(backup.unit, { nome: "TESTUNIT", numero: "+0001", fw: "2.1.0", hw: "2.0", lang: "IT" });
    const text = B.text(backup);
    for (const live of ["stato", "inizio", "segnale", "versione", "password"]) {
        assert.ok(!text.includes(`"${live}"`), `${live} stays out of the file`);
    }
    assert.deepEqual(backup.configuration.dis[1], { n: "2", etichetta: "METER", modo: "1", mnem0: "Off", mnem1: "On", invio: 2, fine_conteggio: "500", out: "2", enable: "1" });
    const read = plain(B.read(text));
    assert.equal(read.problem, undefined);
    assert.deepEqual(read.backup, backup);
    assert.deepEqual(plain(B.plan(copy(FULL_MODEL), read.backup.configuration, false)), { rows: [], names: [], args: [], rewritten: [], unitOnly: [], problem: null });
    assert.equal(B.fileName(FULL_MODEL, NOW), "TESTUNIT_2026-12-15.json");
    assert.equal(B.fileName({ nome: "../x y" }, NOW), "xy_2026-12-15.json");
    assert.equal(B.fileName({ nome: "" }, NOW), "TR850_2026-12-15.json");
});

test("a backup keeps the rings of a user the unit deleted as the unit holds them, and leaves out its rule", async () => {
    const { B, plain } = await loadBackup();
    const unit = copy(FULL_MODEL);
    unit.utenti.splice(0, 1);
    const backup = plain(B.make(unit, NOW));
    assert.deepEqual(backup.configuration.dos.map((d) => d.squilli), [[{ n: "1", numero: "+0003", modo: "1" }], [{ n: "2", numero: "+0004", modo: "3" }]]);
    assert.deepEqual(backup.configuration.eseguiComando, { n: "", utente: "", comando: "", HL: "H" });
    const read = plain(B.read(B.text(backup)));
    assert.equal(read.problem, undefined);
    // Put back onto the unit it came from, it sends nothing, and the rule is the unit's only.
    const plan = plain(B.plan(unit, read.backup.configuration, false, true));
    assert.deepEqual([plan.names, plan.unitOnly], [[], [{ field: "eseguiComando", unit: "ON 1", removable: false }]]);
    // Onto a unit without it, the ring goes like any other; nothing is switched off.
    const other = copy(FULL_MODEL);
    other.dos[0].squilli = [];
    const restored = plain(B.plan(other, read.backup.configuration, false, false));
    assert.deepEqual([restored.names, restored.args], [["setSquillo"], [[{ n: "1", numero: "+0003", modo: "1" }]]]);
});

// Each case damages a good backup's text, or the backup before it is written, and names what
// the refusal must say.
const REFUSED = [
    ["not JSON", { text: () => "nome=CASA\n" }, "it is not JSON"],
    ["cut short", { text: (text) => text.slice(0, text.length / 2) }, "cut short"],
    ["another format", { text: (text) => text.replace("pelinor3-tr850-backup", "other-tool") }, "not a backup of this tool"],
    ["a newer version", { text: (text) => text.replace(/"version": 1/, "\"version\": 2") }, "newer version of the tool (format version 2)"],
    ["no unit", { backup: (b) => { delete b.unit; } }, "does not name its unit"],
    ["a user name with an apostrophe", { backup: (b) => { b.configuration.utenti[0].nome = "O'NEIL"; } }, "configuration.utenti[0].nome holds an apostrophe"],
    ["a user name with a line break", { backup: (b) => { b.configuration.utenti[1].nome = "AD\nNUMERO 1234 +1"; } }, "configuration.utenti[1].nome holds a control character"],
    ["an alarm message with a carriage return", { backup: (b) => { b.configuration.allarmiDi[0].messaggio = "OPEN\rDEFAULT 1234"; } }, "holds a control character"],
    ["an alarm message holding the unit's page marker", { backup: (b) => { b.configuration.allarmiAi[1].messaggio = "LOW 1/$$$$"; } },
        "configuration.allarmiAi[1].messaggio holds digits followed by \"/$$$$\", which the unit takes for a page marker"],
    ["a counter without its sending period", { backup: (b) => { delete b.configuration.dis[1].invio; } },
        "configuration.dis[1].invio is missing, which a counter needs"],
    ["a counter without its output", { backup: (b) => { delete b.configuration.dis[1].out; } },
        "configuration.dis[1].out is missing, which a counter needs"],
    ["a rule for a user the file does not hold", { backup: (b) => { b.configuration.utenti.splice(0, 1); b.configuration.dos[0].squilli = []; } },
        "configuration.eseguiComando.utente names +0003, a user the backup does not hold"],
    ["a label with a space", { backup: (b) => { b.configuration.dos[0].etichetta = "PUMP 2"; } }, "configuration.dos[0].etichetta holds \"PUMP 2\""],
    ["a delay out of range", { backup: (b) => { b.configuration.dos[1].ritardo = "70000"; } }, "configuration.dos[1].ritardo is \"70000\", outside 0 to 65534"],
    ["a privilege level out of range", { backup: (b) => { b.configuration.utenti[0].livello = "9"; } }, "outside 1 to 3"],
    ["a missing list", { backup: (b) => { delete b.configuration.dos; } }, "configuration.dos is missing or is not a list"],
    ["a record cut short", { backup: (b) => { delete b.configuration.allarmiAi[1].messaggio; } }, "configuration.allarmiAi[1].messaggio is missing"],
    ["an object where a value belongs", { backup: (b) => { b.configuration.nome = { text: "X" }; } }, "configuration.nome is neither a text nor a number"],
];

test("files that are no backup a unit can take are refused with the reason", async (t) => {
    const { B } = await loadBackup();
    const good = B.text(B.make(copy(FULL_MODEL), NOW));
    for (const [name, damage, reason] of REFUSED) {
        await t.test(name, () => {
            let text = good;
            if (damage.backup) {
                const backup = JSON.parse(good);
                damage.backup(backup);
                text = JSON.stringify(backup);
            } else {
                text = damage.text(good);
            }
            const read = B.read(text);
            assert.equal(read.backup, undefined);
            assert.ok(read.problem.includes(reason), `"${read.problem}" names "${reason}"`);
        });
    }
});

test("the plan sends only what differs, in a safe order, and keeps the unit's identity on request", async () => {
    const { B, plain } = await loadBackup();
    const file = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
    file.nome = "OTHER";
    file.numero = "+0099";
    file.allarmi = "0";
    file.rs485.baudrate = "2";
    file.dos[0].etichetta = "PUMP_2";
    file.allarmiAi[0].valore = "60";
    file.utenti[0].livello = "3";
    file.utenti.push({ numero: "+0005", nome: "NEW", livello: "1", allarmi: "0", ring: "1", abilitazioni: ["DO1"] });
    file.utenti.splice(1, 1);
    file.dos[1].squilli[0].modo = "1";
    file.espansioni.pop();
    file.eseguiComando.comando = "OFF 1";
    const unit = copy(FULL_MODEL);

    const plan = plain(B.plan(unit, file, false, true));
    assert.deepEqual(plan.names, [
        "setNome", "setNumero", "setAllarmi", "setport", "confDo", "allarmeai",
        "deleteUser", "deleteUser", "addUser", "setRing", "addUser", "setRing",
        "eseguicomando", "setSquillo", "setSquillo", "deleteAllExpansions", "addExpansion",
    ]);
    // The rewritten user's ring goes again, as the unit may have dropped it with the user.
    assert.deepEqual(plan.args.slice(13, 15), [[{ n: "1", numero: "+0003", modo: "1" }], [{ n: "2", numero: "+0004", modo: "1" }]]);
    assert.ok(plan.rows.some((r) => r.field === "dos[1].squilli[+0003].modo" && r.unit === "1" && r.file === "1"));
    assert.deepEqual(plan.args[6], ["+0004"]);
    assert.deepEqual(plan.args[7], ["+0003"]);
    assert.deepEqual(plan.args[8], [{ numero: "+0003", nome: "USER1", livello: "3", allarmi: "1", ring: "0", abilitazioni: ["AI1", "DI1", "DI2"] }]);
    assert.deepEqual(plan.args[10], [{ numero: "+0005", nome: "NEW", livello: "1", allarmi: "0", ring: "1", abilitazioni: ["DO1"] }]);
    assert.deepEqual(plan.args[3], ["rs485", { baudrate: "2", "parità": "O", bit_dati: "7", bit_stop: "2" }]);
    assert.deepEqual(plan.args[12], [{ n: "2", HL: "H", utente: "USER1", comando: "OFF 1" }], "the rule names its user as the general page does");
    assert.deepEqual(plan.rewritten.map((u) => u.numero), ["+0003"]);
    assert.deepEqual(plan.rows.slice(0, 6), [
        { field: "nome", unit: "TESTUNIT", file: "OTHER" },
        { field: "numero", unit: "+0001", file: "+0099" },
        { field: "allarmi", unit: "1", file: "0" },
        { field: "rs485.baudrate", unit: "5", file: "2" },
        { field: "dos[1].etichetta", unit: "PUMP", file: "PUMP_2" },
        { field: "allarmiAi[1 A].valore", unit: "50", file: "60" },
    ]);
    assert.ok(plan.rows.some((r) => r.field === "utenti[+0005]" && r.unit === "\u2014" && r.file === "NEW"));
    assert.ok(plan.rows.some((r) => r.field === "espansioni" && r.unit === "1 2,10 7" && r.file === "1 2"));

    const clone = plain(B.plan(unit, file, true));
    assert.deepEqual(clone.names.slice(0, 2), ["setAllarmi", "setport"]);
    assert.ok(!clone.rows.some((r) => r.field === "nome" || r.field === "numero"));
});

test("the plan rewrites inputs, a counter and thermostat switches as the unit needs them", async () => {
    const { B, plain } = await loadBackup();
    const file = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
    file.ais[1].max = 20;
    file.dis[0] = { n: "1", etichetta: "DOOR", modo: "1", mnem0: "Open", mnem1: "Closed", invio: 5, fine_conteggio: "10", out: "1", enable: "0" };
    file.dis[1].invio = 3;
    file.termostato[0].messterm = "1";
    const plan = plain(B.plan(copy(FULL_MODEL), file, false));
    assert.deepEqual(plan.names, ["confAi", "messterm", "confDi", "contatore", "contatore"]);
    assert.deepEqual(plan.args[1], ["3", "ON"]);
    // A new counter starts at 0; an existing one goes on from the unit's count.
    assert.equal(plan.args[3][0].inizio, "0");
    assert.equal(plan.args[4][0].inizio, "123");
    assert.equal(plan.args[4][0].invio, 3);
});

// Input 1 of FULL_MODEL set as a thermostat on a unit that keeps the input, with the label,
// range and unit the thermostat gave it, or (`listed` false) lists it as a thermostat only.
function withBoiler(model, listed = true) {
    model.termostato.unshift({ n: "1", etichetta: "BOILER", min: "700", max: "-80", soglia: "450", out: "1", ingresso: "1", termostato: "1", messterm: "1", stato: "20.0" });
    if (listed) {
        Object.assign(model.ais[0], { etichetta: "BOILER", min: 700, max: -80, um: "C" });
    } else {
        model.ais.splice(0, 1);
    }
    return model;
}

// Each case: the unit, the file's configuration (a backup of a unit with the boiler, changed
// as the case says) and what the plan sends.
const THERMOSTAT_INPUTS = [
    { name: "the unit holds the file's thermostat and its input", unit: () => withBoiler(copy(FULL_MODEL)), names: [] },
    { name: "a unit that lists the input as a thermostat only", unit: () => withBoiler(copy(FULL_MODEL), false), names: [] },
    { name: "a file that lists the input as a thermostat only", unit: () => withBoiler(copy(FULL_MODEL)), file: (c) => { c.ais.splice(0, 1); }, names: [] },
    { name: "a measuring input becomes the file's thermostat: SETTERM gives the input its label and range",
        unit: () => copy(FULL_MODEL), names: ["setterm", "termostato", "messterm"],
        rows: [["ais[1].etichetta", "LEVEL", "BOILER"], ["ais[1].min", "0", "700"], ["ais[1].max", "100", "-80"], ["ais[1].um", "m", "C"],
            ...["etichetta", "min", "max", "soglia", "out", "ingresso"].map((field, i) =>
                [`termostato[1].${field}`, "\u2014", ["BOILER", "700", "-80", "450", "1", "1"][i]])] },
    { name: "the input's decimals: CONF AI, and then the thermostat again whole",
        unit: () => withBoiler(copy(FULL_MODEL)), file: (c) => { c.ais[0].decimali = "0"; },
        names: ["confAi", "setterm", "termostato", "messterm"],
        args: [[{ n: "1", etichetta: "BOILER", min: "700", max: "-80", decimali: "0", um: "C" }]] },
    { name: "the input's label is the thermostat's, whatever the file's input says",
        unit: () => withBoiler(copy(FULL_MODEL)), file: (c) => { c.ais[0].etichetta = "OTHER"; c.ais[0].um = "m"; }, names: [] },
];

test("a thermostat's analog input is brought about by the thermostat", async (t) => {
    const { B, plain } = await loadBackup();
    for (const { name, unit, file, names, args, rows } of THERMOSTAT_INPUTS) {
        await t.test(name, () => {
            const configuration = plain(B.make(withBoiler(copy(FULL_MODEL)), NOW)).configuration;
            (file || (() => {}))(configuration);
            const plan = plain(B.plan(unit(), configuration, false));
            assert.equal(plan.problem, null);
            assert.deepEqual(plan.names, names);
            if (args !== undefined) {
                assert.deepEqual(plan.args.slice(0, args.length), args);
            }
            if (rows !== undefined) {
                assert.deepEqual(plan.rows.map((row) => [row.field, row.unit, row.file]), rows);
            }
        });
    }
});

test("the plan starts or stops a counter as the file has it, a new counter standing still", async () => {
    const { B, plain } = await loadBackup();
    const unit = copy(FULL_MODEL);
    const file = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
    const counter = file.dis.find((d) => d.modo == "1");
    const running = counter.enable === "1" ? "0" : "1";
    counter.enable = running;
    file.dis[0] = { n: "1", etichetta: "DOOR", modo: "1", mnem0: "Open", mnem1: "Closed", invio: 5, fine_conteggio: "10", out: "1", enable: "1" };
    const plan = plain(B.plan(unit, file, false));
    assert.deepEqual(plan.names, ["confDi", "contatore", "start", running === "1" ? "start" : "stop"]);
    assert.deepEqual(plan.args.slice(2), [["1"], [counter.n]]);
    assert.ok(plan.rows.some((row) => row.field === "dis[" + counter.n + "].enable"));
});

// The execute-command rule of a file (a backup of FULL_MODEL changed by `file`) against a unit
// (FULL_MODEL changed by `unit`): what the plan sends for it, or why it sends nothing.
const RULES = [
    { name: "a rule that differs goes out with its user's name", file: (c) => { c.eseguiComando.comando = "OFF 1"; },
        sent: [{ n: "2", HL: "H", utente: "USER1", comando: "OFF 1" }] },
    { name: "another user, by the number the dump gave", file: (c) => { c.eseguiComando.utente = "+0004"; },
        sent: [{ n: "2", HL: "H", utente: "ADMIN", comando: "ON 1" }], rows: [["eseguiComando.utente", "+0003", "+0004"]] },
    { name: "a rule that names its user by name is the same rule", file: (c) => { c.eseguiComando.utente = "USER1"; }, sent: [] },
    { name: "a rule the unit holds for a name is the same rule", unit: (m) => { m.eseguiComando.utente = "USER1"; }, sent: [] },
    { name: "a rule whose user the file does not hold", file: (c) => { c.eseguiComando.utente = "+0099"; },
        problem: "Execute command · User names +0099, a user the backup does not hold" },
    { name: "two of the file's users answer to the rule's name",
        file: (c) => { c.eseguiComando.comando = "OFF 1"; c.utenti.push({ numero: "+0005", nome: "USER1", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }); },
        problem: "Execute command · User is USER1 (+0003), and +0005 answers to that name too: the unit could give the rule to the wrong user. Rename one of them first" },
    { name: "a user only the unit holds answers to the rule's name",
        file: (c) => { c.eseguiComando.comando = "OFF 1"; }, unit: (m) => { m.utenti.push({ numero: "USER1", nome: "X", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }); },
        problem: "Execute command · User is USER1 (+0003), and USER1 answers to that name too: the unit could give the rule to the wrong user. Rename one of them first" },
    { name: "a user only the unit holds, removed first, no longer answers",
        file: (c) => { c.eseguiComando.comando = "OFF 1"; }, unit: (m) => { m.utenti.push({ numero: "+0009", nome: "USER1", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }); },
        remove: true, sent: [{ n: "2", HL: "H", utente: "USER1", comando: "OFF 1" }] },
    { name: "a rule that does not differ is not sent, namesakes or not",
        file: (c) => { c.utenti.push({ numero: "+0005", nome: "USER1", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }); }, sent: [] },
];

test("the execute-command rule goes out with its user's name, and never to a user it may not mean", async (t) => {
    const { B, plain } = await loadBackup();
    for (const { name, file, unit, remove, sent, rows, problem } of RULES) {
        await t.test(name, () => {
            const configuration = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
            (file || (() => {}))(configuration);
            const model = copy(FULL_MODEL);
            (unit || (() => {}))(model);
            const plan = plain(B.plan(model, configuration, false, remove === true));
            assert.equal(plan.problem, problem === undefined ? null : problem);
            if (sent !== undefined) {
                assert.deepEqual(plan.args.filter((args, i) => plan.names[i] === "eseguicomando").map((args) => args[0]), sent);
            }
            if (rows !== undefined) {
                assert.deepEqual(plan.rows.filter((row) => row.field.startsWith("eseguiComando")).map((row) => [row.field, row.unit, row.file]), rows);
            }
        });
    }
});

// Values the plan would send are held to the rules of the pages that send them; a value the
// unit already holds is not sent and not checked.
const PAGE_RULES = [
    { name: "a label with a hyphen", file: (c) => { c.dos[0].etichetta = "PUMP-1"; }, problem: "Digital output 1 · Name is \"PUMP-1\", which its page does not send" },
    { name: "the same label on the unit", file: (c) => { c.dos[0].etichetta = "PUMP-1"; }, unit: (m) => { m.dos[0].etichetta = "PUMP-1"; }, problem: null },
    { name: "a state text with a full stop", file: (c) => { c.dis[0].mnem0 = "Open."; }, problem: "Digital input 1 · Label open is \"Open.\", which its page does not send" },
    { name: "a new user's name with a full stop", file: (c) => { c.utenti.push({ numero: "+0005", nome: "USER.1", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }); },
        problem: "User +0005 · Name is \"USER.1\", which its page does not send" },
    { name: "a counter's period beyond the page's", file: (c) => { c.dis[1].invio = 1093; }, problem: "Digital input 2 · Sending frequency is 1093, outside what its page sends: 0 to 1092" },
    { name: "a thermostat threshold the unit holds, above 3276.7", file: (c) => { c.termostato[0].soglia = "65535"; }, problem: null },
    { name: "a thermostat threshold a page stored as a number", file: (c) => { c.termostato[0].soglia = 32768; }, problem: null },
    { name: "a thermostat threshold below zero", file: (c) => { c.termostato[0].soglia = "-15"; },
        problem: "Thermostat 3 · Threshold is -1.5, outside what its page sends: 0 to 6553.5" },
    { name: "a thermostat threshold beyond 6553.5", file: (c) => { c.termostato[0].soglia = "65536"; },
        problem: "Thermostat 3 · Threshold is 6553.6, outside what its page sends: 0 to 6553.5" },
    { name: "an analog limit beyond what the unit holds", file: (c) => { c.ais[0].max = 3276.8; }, problem: "Analog input 1 · Max is \"3276.8\", which its page does not send" },
    { name: "an analog limit the unit holds", file: (c) => { c.ais[0].max = 3276.7; }, problem: null },
    { name: "an alarm threshold with a sign", file: (c) => { c.allarmiAi[0].valore = "-32767"; }, problem: null },
    { name: "a name longer than the page's", file: (c) => { c.nome = "A_NAME_OF_16_CHR"; }, problem: "Name is \"A_NAME_OF_16_CHR\", which its page does not send" },
];

test("the plan holds what it would send to the pages' rules", async (t) => {
    const { B, plain } = await loadBackup();
    for (const { name, file, unit, problem } of PAGE_RULES) {
        await t.test(name, () => {
            const configuration = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
            file(configuration);
            const model = copy(FULL_MODEL);
            (unit || (() => {}))(model);
            assert.equal(B.plan(model, configuration, false).problem, problem);
        });
    }
});

// Records only the unit holds are listed; those a command removes go only when asked for.
test("the plan lists what only the unit holds and removes it on request", async () => {
    const { B, plain } = await loadBackup();
    const file = plain(B.make(copy(FULL_MODEL), NOW)).configuration;
    const unit = copy(FULL_MODEL);
    unit.utenti.push({ numero: "+0009", nome: "SMS", livello: "1", allarmi: "0", loop: "0", ring: "0", abilitazioni: [""] });
    unit.dos[0].squilli.push({ n: "1", numero: "+0009", modo: "2" });
    unit.allarmiDi.push({ n: "1", HL: "L", ritardo: "0", messaggio: "DOOR SHUT" });
    unit.dos.push({ n: "3", etichetta: "AUX", modo: "0", mnem0: "Off", mnem1: "On", ritardo: "0", impulso: "0", stato: "Off", squilli: [] });
    unit.espansioni.push({ tipo: "7", indirizzo: "13" });
    file.eseguiComando = { n: "", HL: "H", utente: "", comando: "" };

    const kept = plain(B.plan(unit, file, false));
    const byField = (a, b) => a.field.localeCompare(b.field);
    assert.deepEqual(kept.names, [], "nothing is removed unasked");
    assert.deepEqual([
        { field: "dos[1].squilli[+0009]", unit: "2", removable: true },
        { field: "dos[3]", unit: "AUX", removable: false },
        { field: "allarmiDi[1 L]", unit: "DOOR SHUT", removable: false },
        { field: "eseguiComando", unit: "ON 1", removable: false },
        { field: "utenti[+0009]", unit: "SMS", removable: true },
        { field: "espansioni[7 13]", unit: "7 13", removable: true },
    ].sort(byField), kept.unitOnly.sort(byField));

    const removed = plain(B.plan(unit, file, false, true));
    assert.deepEqual(removed.names, ["deleteUser", "setSquillo", "deleteAllExpansions", "addExpansion", "addExpansion"]);
    assert.deepEqual(removed.args[1], [{ n: "1", numero: "+0009", modo: "0" }]);

    const missing = copy(FULL_MODEL);
    missing.espansioni.pop();
    const added = plain(B.plan(missing, plain(B.make(copy(FULL_MODEL), NOW)).configuration, false));
    assert.deepEqual([added.names, added.args], [["addExpansion"], [[{ tipo: "10", indirizzo: "7" }]]], "a missing module is added, none removed");
});

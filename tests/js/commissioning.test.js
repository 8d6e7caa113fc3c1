"use strict";

// A commissioning job's per-unit table and the configuration it brings each unit to: which
// tables are refused before any unit is touched, and that a target differs from the template
// only where the unit's row and the job's choices say.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS, FULL_MODEL } = require("./fixtures/tr850");

const NOW = new Date(2026, 11, 15, 10, 30);
const copy = (value) => JSON.parse(JSON.stringify(value));

async function loadJob() {
    const page = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js", "js/commissioningTable.js", "js/commissioningTarget.js"] });
    const { BackupFile, CommissioningTable, CommissioningTarget } = page.window;
    const template = page.plain(BackupFile.make(copy(FULL_MODEL), NOW));
    return { ...page, B: BackupFile, Table: CommissioningTable, Target: CommissioningTarget, template };
}

// Each case: the CSV text, and the rows it gives as { line: cells }.
const READ = [
    ["commas", "nome,numero\nSITE_1,+391\nSITE_2,+392\n", { 2: { nome: "SITE_1", numero: "+391" }, 3: { nome: "SITE_2", numero: "+392" } }],
    ["semicolons, as spreadsheets write with a decimal comma", "nome;ais[1].min\nSITE_1;1,5\n", { 2: { nome: "SITE_1", "ais[1].min": "1.5" } }],
    ["a byte-order mark and CRLF", "\uFEFFnome,numero\r\nSITE_1,+391\r\n", { 2: { nome: "SITE_1", numero: "+391" } }],
    ["quoted cells with separators, quotes and line breaks",
        "nome,allarmiAi[1 A].messaggio\nSITE_1,\"HIGH, LEVEL\"\n\"SITE_2\",\"TANK\nFULL\"\nSITE_3,\"SAY \"\"HI\"\"\"\n",
        { 2: { nome: "SITE_1", "allarmiAi[1 A].messaggio": "HIGH, LEVEL" }, 3: { nome: "SITE_2", "allarmiAi[1 A].messaggio": "TANK\nFULL" },
            5: { nome: "SITE_3", "allarmiAi[1 A].messaggio": "SAY \"HI\"" } }],
    ["empty cells and blank lines left as the template", "nome,numero,centro\nSITE_1,,\n\n,+392\n,,\n",
        { 2: { nome: "SITE_1" }, 4: { numero: "+392" } }],
    ["spaces around unquoted cells", "nome , numero\n SITE_1 , +391\n", { 2: { nome: "SITE_1", numero: "+391" } }],
];

test("a table is read with its separator, quoting, byte-order mark and empty cells", async () => {
    const { Table, template, plain } = await loadJob();
    for (const [name, text, rows] of READ) {
        const loaded = plain(Table.load(text, template.configuration, false));
        if (name.startsWith("quoted")) {
            // Read as the file holds them, and refused as the page refuses them: a line break
            // would make two commands of one.
            assert.deepEqual(loaded.problems, [{ line: 2, row: 1, column: "allarmiAi[1 A].messaggio", key: "table_value_refused", value: "HIGH, LEVEL" },
                { line: 3, row: 2, column: "allarmiAi[1 A].messaggio", key: "table_value_refused", value: "TANK\nFULL" },
                { line: 5, row: 3, column: "allarmiAi[1 A].messaggio", key: "table_value_refused", value: "SAY \"HI\"" }], name);
            const parsed = plain(Table.parse(text));
            assert.deepEqual(parsed.lines.slice(1).map((l) => [l.line, l.cells[1]]), [[2, "HIGH, LEVEL"], [3, "TANK\nFULL"], [5, "SAY \"HI\""]], name);
            continue;
        }
        assert.equal(loaded.problems, undefined, `${name}: ${JSON.stringify(loaded.problems)}`);
        assert.deepEqual(Object.fromEntries(loaded.rows.map((r) => [r.line, r.cells])), rows, name);
    }
    // Rows are numbered as the file's rows after the header, blank lines not counted (a
    // cell's line break starts none either: the quoted case's problems above).
    const numbers = plain(Table.load(READ[4][1], template.configuration, false)).rows.map((r) => [r.line, r.number]);
    assert.deepEqual(numbers, [[2, 1], [4, 2]]);
});

// Each case: the CSV text and the problems it is refused with.
const REFUSED = [
    ["an empty file", "", [{ key: "table_empty" }]],
    ["a header and no rows", "nome,numero\n\n", [{ key: "table_no_rows" }]],
    ["a quote left open", "nome\n\"SITE_1\n", [{ line: 2, key: "table_open_quote" }]],
    ["a quote inside a cell", "nome\nSI\"TE\n", [{ line: 2, key: "table_stray_quote" }]],
    ["an unknown column", "nome,colour,ais[9].min,utenti[1].loop,dos[1].squilli,constructor,rs232.constructor\nX,Y,1,0,1,2,3\n",
        ["colour", "ais[9].min", "utenti[1].loop", "dos[1].squilli", "constructor", "rs232.constructor"].map((column) => ({ line: 1, header: true, column, key: "table_column_unknown" }))],
    ["a column twice", "nome,nome\nA,B\n", [{ line: 1, header: true, column: "nome", key: "table_column_twice" }]],
    ["a column without a name", "nome,\nA,B\n", [{ line: 1, header: true, column: "2", key: "table_column_unnamed" }]],
    ["a row longer than the header", "nome\nA,B\n", [{ line: 2, row: 1, key: "table_row_too_long" }]],
    ["values a page would refuse", "nome,numero,ais[1].min,termostato[3].soglia,dos[2].ritardo,rs485.baudrate,utenti[1].numero,utenti[1].nome\n" +
        "SITE ONE,+39 1,0.55,99999,70000,9,+39abc,MARIO\n",
        ["nome", "numero", "ais[1].min", "termostato[3].soglia", "dos[2].ritardo", "rs485.baudrate", "utenti[1].numero"]
            .map((column, i) => ({ line: 2, row: 1, column, key: "table_value_refused", value: ["SITE ONE", "+39 1", "0.55", "99999", "70000", "9", "+39abc"][i] }))],
    ["an apostrophe, which would split the unit's command", "allarmiDi[1 H].messaggio\nDOOR'S OPEN\n",
        [{ line: 2, row: 1, column: "allarmiDi[1 H].messaggio", key: "table_value_refused", value: "DOOR'S OPEN" }]],
    ["two rows for one unit", "numero,nome\n+391,A\n+392,B\n+391,C\n", [{ line: 4, row: 3, column: "numero", key: "table_unit_twice", value: "+391" }]],
    ["one user twice in a row", "utenti[1].numero,utenti[1].nome,utenti[2].numero,utenti[2].nome\n+395,A,+395,B\n",
        [{ line: 2, row: 1, column: "utenti[2].numero", key: "table_user_twice", value: "+395" }]],
    ["a user's name without the number", "utenti[1].numero,utenti[1].nome\n,MARIO\n", [{ line: 2, row: 1, column: "utenti[1].nome", key: "table_user_without_number" }]],
    ["a new user without a name", "utenti[1].numero,utenti[1].nome\n+395,\n", [{ line: 2, row: 1, column: "utenti[1].numero", key: "table_user_without_name" }]],
];

test("a table a page would refuse is refused at load with its row and column", async () => {
    const { Table, template, plain } = await loadJob();
    for (const [name, text, problems] of REFUSED) {
        const loaded = plain(Table.load(text, template.configuration, false));
        assert.equal(loaded.rows, undefined, name);
        assert.deepEqual(loaded.problems, problems, name);
    }
    // A decimal limit is held as the page holds it: times ten to the power of its decimals,
    // the decimals the row gives when it gives them.
    assert.equal(Table.load("ais[1].min,ais[1].decimali\n0.5,1\n", template.configuration, false).problems, undefined);
    assert.equal(Table.load("ais[1].min,ais[1].decimali\n0.55,1\n", template.configuration, false).problems.length, 1);
    assert.equal(Table.load("ais[1].min,ais[1].decimali\n0.55,2\n", template.configuration, false).problems, undefined);
    // A row left out takes its problems with it; the header's stay.
    const skipped = plain(Table.load("nome,numero\nSITE_1,+391\nSITE 2,+392\nSITE_3,+393,extra\n", template.configuration, false, [3, 4]));
    assert.equal(skipped.problems, undefined);
    assert.deepEqual(skipped.rows.map((r) => r.line), [2]);
    assert.ok(Table.load("colour\nred\n", template.configuration, false, [1, 2]).problems.length > 0);
    // A thermostat's input has its label, range and unit from the thermostat: only its
    // decimals are the input's own.
    const boiler = copy(template.configuration);
    boiler.termostato.push({ n: "1", etichetta: "LEVEL", min: "700", max: "-80", soglia: "450", out: "1", ingresso: "1", termostato: "1", messterm: "0" });
    assert.deepEqual(plain(Table.load("ais[1].etichetta,ais[1].min,ais[1].um,ais[1].decimali\nA,1,m,1\n", boiler, false).problems),
        ["ais[1].etichetta", "ais[1].min", "ais[1].um"].map((column) => ({ line: 1, header: true, column, key: "table_column_unknown" })));
    assert.equal(Table.load("ais[1].decimali\n2\n", boiler, false).problems, undefined);
    // With the template's users, the user at that place gives the name.
    assert.equal(Table.load("utenti[1].numero\n+395\n", template.configuration, true).problems, undefined);
});

test("a unit takes the row with its phone number, otherwise the next one not taken", async () => {
    const { Table, template } = await loadJob();
    const table = Table.load("numero,nome\n+391,A\n,B\n+393,C\n", template.configuration, false);
    const line = (row) => (row === null ? null : row.line);
    assert.equal(line(Table.rowFor(table, "+393", [])), 4);
    assert.equal(line(Table.rowFor(table, " +393 ", [2])), 4);
    assert.equal(line(Table.rowFor(table, "+399", [])), 2);
    assert.equal(line(Table.rowFor(table, "", [2])), 3);
    assert.equal(line(Table.rowFor(table, "+399", [2, 3, 4])), null);
});

test("a target is the template with the unit's identity and users and the row's values", async () => {
    const { B, Table, Target, template, plain } = await loadJob();
    const unit = copy(FULL_MODEL);
    unit.nome = "FIELD_7";
    unit.numero = "+3977";
    unit.utenti = [{ numero: "+3970", nome: "OWNER", livello: "3", allarmi: "3", loop: "0", ring: "1", abilitazioni: [""] }];
    unit.dos.forEach((d) => { d.squilli = []; });
    unit.eseguiComando = { n: "", HL: "H", utente: "", comando: "" };
    unit.ais[0].etichetta = "OLD";
    const table = Table.load("ais[1].min,rs485.baudrate,utenti[1].numero,utenti[1].nome\n10.5,3,+3971,GUARD\n", template.configuration, false);
    assert.equal(table.problems, undefined);
    const target = plain(Target.make(template, unit, table.rows[0], { identity: false, users: false }));
    assert.equal(B.read(B.text({ ...template, configuration: target })).problem, undefined, "the target is a configuration a unit takes");
    const plan = plain(B.plan(unit, target, false, false));
    assert.equal(plan.problem, null);
    assert.deepEqual(plan.rows.map((r) => [r.field, r.unit, r.file]), [
        ["rs485.baudrate", "5", "3"],
        ["ais[1].etichetta", "OLD", "LEVEL"],
        ["ais[1].min", "0", "10.5"],
        ["utenti[+3971]", "\u2014", "GUARD"],
    ]);
    assert.deepEqual(plan.unitOnly, [], "the unit keeps its own user, its rings and its rule");
});

test("with the template's identity and users, the row renumbers a user and its rings follow", async () => {
    const { B, Table, Target, template, plain } = await loadJob();
    const unit = copy(FULL_MODEL);
    const table = Table.load("nome,utenti[1].numero,utenti[3].numero,utenti[3].nome\nSITE_9,+3905,+3906,NIGHT\n", template.configuration, true);
    assert.equal(table.problems, undefined);
    const target = plain(Target.make(template, unit, table.rows[0], { identity: true, users: true }));
    assert.equal(target.nome, "SITE_9");
    assert.equal(target.numero, "+0001");
    assert.deepEqual(target.utenti.map((u) => [u.numero, u.nome, u.livello]), [["+3905", "USER1", "2"], ["+0004", "ADMIN", "3"], ["+3906", "NIGHT", "1"]]);
    assert.deepEqual(target.dos[0].squilli, [{ n: "1", numero: "+3905", modo: "1" }]);
    assert.equal(target.eseguiComando.utente, "+3905");
    assert.equal(B.read(B.text({ ...template, configuration: target })).problem, undefined);
    // Without a row the target is the template itself.
    const same = plain(Target.make(template, unit, null, { identity: true, users: true }));
    assert.deepEqual(same, template.configuration);
});

test("a template of another firmware language is refused", async () => {
    const { Target, template } = await loadJob();
    assert.equal(Target.refusal(template, copy(FULL_MODEL)), null);
    const english = copy(FULL_MODEL);
    english.versione.lang = "EN";
    assert.equal(Target.refusal(template, english), "job_template_other_language");
});

async function loadJobState() {
    const page = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js", "js/commissioningTable.js", "js/commissioningTarget.js", "js/commissioningJob.js"] });
    const { BackupFile, CommissioningJob } = page.window;
    const backup = page.plain(BackupFile.make(copy(FULL_MODEL), NOW));
    const table = { name: "site.csv", text: "numero,nome\n+391,SITE_1\n+392,SITE_2\n" };
    const job = CommissioningJob.create({ name: "template.json", checksum: "ab12", backup }, table, { identity: false, users: false, ask: true }, NOW);
    return { ...page, Job: CommissioningJob, job };
}

const UNIT = (numero, outcome, extra = {}) => ({ when: "2026-12-15 10:31:00", nome: "SITE", numero, fw: "2.1.0", line: 2, outcome, changed: [], notTaken: [], error: "", backup: "", ...extra });

test("a job is kept as a text and read back; a damaged one is refused, naming what is wrong", async () => {
    const { Job, job, plain } = await loadJobState();
    {
        job.units.push(UNIT("+391", "done"), UNIT("+392", "interrupted", { line: 3 }));
        const read = plain(Job.read(Job.text(job)));
        assert.deepEqual(read.job, plain(job));
    }
    const damage = [
        [() => "{", { problem: "job_file_damaged" }],
        [() => "null", { problem: "job_file_field", field: "job" }],
        [(j) => Job.text({ ...j, format: "other" }), { problem: "job_file_field", field: "format" }],
        [(j) => Job.text({ ...j, options: null }), { problem: "job_file_field", field: "options" }],
        [(j) => Job.text({ ...j, options: { ...j.options, ask: "yes" } }), { problem: "job_file_field", field: "options.ask" }],
        [(j) => Job.text({ ...j, created: "yesterday" }), { problem: "job_file_field", field: "created" }],
        [(j) => Job.text({ ...j, units: [UNIT("+391", "lost")] }), { problem: "job_file_field", field: "units[0].outcome" }],
        [(j) => Job.text({ ...j, units: [UNIT("+391", "done", { line: "2" })] }), { problem: "job_file_field", field: "units[0].line" }],
        [(j) => Job.text({ ...j, units: [UNIT("+391", "done", { changed: ["nome", 7] })] }), { problem: "job_file_field", field: "units[0].changed[1]" }],
        [(j) => Job.text({ ...j, template: { ...j.template, backup: { ...j.template.backup, format: "x" } } }), { problem: "job_file_field", field: "template.backup" }],
        [(j) => Job.text({ ...j, table: { name: "t.csv", text: "colour\nred\n", skipped: [] } }), { problem: "job_file_field", field: "table.text" }],
        [(j) => Job.text({ ...j, table: { name: "t.csv", text: "nome\nA\n", skipped: ["2"] } }), { problem: "job_file_field", field: "table.skipped[0]" }],
    ];
    for (const [make, problem] of damage) {
        assert.deepEqual(plain(Job.read(make(plain(job)))), problem);
    }
});

// [what the job holds, the unit coming, whether it is a retry, the entry it comes again for]
test("a unit comes again for its row's earlier failure or interruption; a new unit takes no earlier record", async () => {
    const { Job, job, window } = await loadJobState();
    job.units.push(UNIT("+393331234567", "failed", { line: 2 }), UNIT("+393331234567", "interrupted", { line: 3 }), UNIT("+392", "done", { line: 3 }));
    const table = Job.table(job);
    const cases = [
        ["+391", false, 0, "it took its row's number before it failed"],
        ["+392", false, 1, "its row's number, though a later record of the row is done"],
        ["+393331234567", false, -1, "a factory unit taken as the next one is a new unit"],
        ["+393331234567", true, 0, "retried, the first failed unit read with the number"],
        ["", true, -1, "a unit without a number is never taken for an earlier one"],
        ["+399", true, -1, "no failed unit has the number"],
    ];
    for (const [numero, retrying, entry, why] of cases) {
        assert.equal(Job.earlierEntry(job, table, numero, retrying), entry, why);
    }
    assert.equal(Job.record(job, UNIT("+391", "done"), 0), 0);
    assert.equal(job.units[0].outcome, "done");
    assert.equal(Job.record(job, UNIT("+394", "skipped", { line: null }), -1), 3);
    assert.deepEqual(Array.from(Job.usedLines(job)), [2, 3, 3]);
    assert.deepEqual(Array.from(Job.failed(job), (u) => u.outcome), ["interrupted"]);
    assert.ok(window.i18n.t("job_outcome_interrupted") !== "job_outcome_interrupted");
});

// Cells a spreadsheet would run as formulas are written as text; the others as they are.
const CSV_CELLS = [
    ["=1+2", "'=1+2"], ["@SUM(1;2)", "'@SUM(1;2)"], ["-2+3", "'-2+3"], ["+393331234567", "'+393331234567"],
    ["=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"], ["\tTAB", "'\tTAB"], ["\rCR", "\"'\rCR\""],
    ["=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""], ["SITE_1", "SITE_1"], ["a=b", "a=b"],
    ["2026-12-15 10:31:00", "2026-12-15 10:31:00"], ["", ""], [undefined, ""], [7, "7"], ["x, y", "\"x, y\""],
];

test("a report cell that would start a formula is written as text", async () => {
    const { Job } = await loadJobState();
    for (const [cell, written] of CSV_CELLS) {
        assert.equal(Job._csvCell(cell), written, JSON.stringify(cell));
    }
});

test("the report names the job and each unit's outcome, quoted and escaped, without the password", async () => {
    const { Job, job, window } = await loadJobState();
    window.TR850.password = "S3CRET";
    Job.record(job, UNIT("+391", "done", { changed: ["nome", "ais[1].min"], backup: "SITE_2026-12-15_10-31-00.json" }), -1);
    Job.record(job, UNIT("+392", "failed", { nome: "<b>X</b>", notTaken: ["utenti[+395].nome"], error: "The unit did not take, \"this\"" }), -1);
    const t = (key) => `[${key}]`;
    const name = (field) => `<${field}>`;
    const csv = Job.reportCsv(job, "Pelinor 3 3.0.0", t, name);
    assert.ok(csv.startsWith("\uFEFF[job_report_tool],Pelinor 3 3.0.0\r\n[job_report_template],template.json\r\n[job_report_checksum],ab12\r\n"));
    assert.ok(csv.includes("\r\n2026-12-15 10:31:00,SITE,'+391,2.1.0,[job_outcome_done],<nome>; <ais[1].min>,,SITE_2026-12-15_10-31-00.json\r\n"), csv);
    assert.ok(csv.includes(",\"[job_outcome_failed]: The unit did not take, \"\"this\"\"\",,<utenti[+395].nome>,\r\n"), csv);
    const html = Job.reportHtml(job, "Pelinor 3 3.0.0", t, name, "en");
    const { JSDOM } = require("jsdom");
    const printed = new JSDOM(html).window.document;
    assert.equal(printed.querySelectorAll("tbody tr").length, 2);
    assert.equal(printed.querySelectorAll("b").length, 0, "values are text, not markup");
    assert.equal(printed.querySelector("tbody tr:nth-child(2) td:nth-child(2)").textContent, "<b>X</b>");
    assert.equal(printed.querySelector("tbody tr:nth-child(2) td:nth-child(7)").textContent, "<utenti[+395].nome>");
    for (const text of [csv, html, Job.text(job)]) {
        assert.ok(!text.includes("S3CRET"));
    }
});

"use strict";

// The commissioning page: setting a job up (template, table, refusals), a unit taken through
// read, backup, diff, apply and read-back, and a job kept and resumed.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, MODEL_SCRIPTS } = require("./fixtures/tr850");
const { openPage, FULL_MODEL } = require("./fixtures/pages");

const copy = (value) => JSON.parse(JSON.stringify(value));

async function templateText(change = () => {}) {
    const { window } = await loadModel({ scripts: [...MODEL_SCRIPTS, "js/backupFile.js"] });
    const backup = copy(window.BackupFile.make(copy(FULL_MODEL), new Date(2026, 11, 15, 9, 0)));
    change(backup.configuration);
    return window.BackupFile.text(backup);
}

// The page with a main window that hands out `files` to its open dialogs and keeps the job
// in `store.job`.
async function jobPage({ template, table, store = {}, answer } = {}) {
    const saved = [];
    const page = await openPage("commissioning.html", {
        styleSheets: ["resources/css/dravik.css"],
        ...(answer ? { answer } : {}),
        mainWindow: {
            toolVersion: "3.0.0",
            openTextFile: () => ({ path: "/home/tech/site/template.json", text: template, error: "" }),
            openTableFile: () => ({ path: "/home/tech/site/units.csv", text: table, error: "" }),
            checksum: (text) => `sum-of-${text.length}`,
            saveUpgradeBackup: (name, text) => {
                saved.push({ name, text });
                return { name: `${name}_2026-12-15_10-00-0${saved.length}.json`, path: "", error: "" };
            },
            openJob: () => ({ path: "/data/commissioning-job.json", text: store.job || "", error: "" }),
            saveJob: (text) => {
                store.job = text;
                return { path: "/data/commissioning-job.json", error: "" };
            },
            forgetJob: () => {
                delete store.job;
                return { path: "/data/commissioning-job.json", error: "" };
            },
        },
    });
    page.backups = saved;
    page.store = store;
    page.shown = (selector) => page.$(selector).css("display") !== "none";
    page.cells = (selector) => Array.from(page.$(`${selector} tbody tr`), (tr) => Array.from(page.$(tr).children(), (td) => page.$(td).text()));
    return page;
}

test("a table a page would refuse keeps the job from starting until the row is left out", async () => {
    const page = await jobPage({ template: await templateText(), table: "nome,colour\nSITE_1,red\n" });
    assert.equal(page.$("#jobStart").prop("disabled"), true, "no template yet");
    page.$("#jobTemplateFile").trigger("click");
    assert.equal(page.$("#jobStart").prop("disabled"), false, "a template alone is a job");
    page.$("#jobTableFile").trigger("click");
    assert.deepEqual(page.cells("#jobProblems").map((r) => r.slice(0, 3)), [["Header", "colour (colour)", "No field of the template has this name."]]);
    assert.equal(page.$("#jobProblems .jobSkipRow").length, 0, "a header cannot be left out");
    assert.equal(page.$("#jobStart").prop("disabled"), true);

    page.store.table = "nome,numero\nSITE_1,+391\nSITE 2,+392\n";
    page.mainWindow.openTableFile = () => ({ path: "/home/tech/site/units.csv", text: page.store.table, error: "" });
    page.$("#jobTableFile").trigger("click");
    // Rows are counted as the file's rows after the header.
    assert.deepEqual(page.cells("#jobProblems").map((r) => r.slice(0, 3)), [["2", "nome (Name)", "Its page does not take \"SITE 2\"."]]);
    page.$("#jobProblems .jobSkipRow").trigger("click");
    assert.equal(page.shown("#jobProblems"), false);
    assert.equal(page.$("#jobTableName").text(), "units.csv \u00b7 1 row");
    assert.equal(page.$("#jobStart").prop("disabled"), false);
    assert.deepEqual(page.sent(), [], "nothing reaches a unit while setting up");
});

test("a unit is read, backed up, shown, applied and checked, and the job is kept after it", async () => {
    const template = await templateText((c) => { c.ais[0].etichetta = "TANK"; });
    const page = await jobPage({ template, table: "utenti[1].numero,utenti[1].nome\n+0009,GUARD\n" });
    page.$("#jobTemplateFile").trigger("click");
    page.$("#jobTableFile").trigger("click");
    page.$("#jobStart").trigger("click");
    assert.equal(page.shown("#jobRun"), true);
    assert.ok(page.store.job, "kept from the start");

    page.$("#jobNext").trigger("click");
    await page.idle();
    assert.deepEqual(page.sent(), ["DEVCONF $$$$"], "nothing is sent before the technician applies");
    assert.deepEqual(page.backups.map((b) => b.name), ["TESTUNIT"]);
    assert.equal(JSON.parse(page.backups[0].text).unit.nome, "TESTUNIT");
    assert.deepEqual(page.cells("#jobDiff"), [["Analog input 1 · Name", "LEVEL", "TANK"], ["User +0009", "\u2014", "GUARD"]]);
    assert.equal(page.$("#jobReviewUnit").text(), "TESTUNIT (+0001) \u00b7 row 1 of the table");

    page.$("#jobApply").trigger("click");
    await page.idle();
    assert.equal(page.sent().slice(-1)[0], "DEVCONF $$$$", "read back");
    const report = page.cells("#jobReport");
    assert.equal(report.length, 2);
    assert.deepEqual(report[0].slice(1), ["TESTUNIT", "+0001", "2.1.0", "Failed", "", "Analog input 1 · Name"],
        "the fake unit keeps its analog input's name: the read-back names it");
    // The backup's name, whole, on the line under its unit.
    assert.deepEqual(report[1], ["Backup: TESTUNIT_2026-12-15_10-00-01.json"]);
    const kept = JSON.parse(page.store.job);
    assert.deepEqual(kept.units.map((u) => [u.outcome, u.line, u.notTaken]), [["failed", 2, ["ais[1].etichetta"]]]);
    assert.equal(page.$("#jobRetry").val(), "Retry the failed unit (1)");
    assert.equal(page.shown("#jobRetry"), true);
});

test("a kept job is offered at the next start and resumes with its report", async () => {
    const store = {};
    const template = await templateText();
    const first = await jobPage({ template, store, table: "nome\nSITE_1\n" });
    first.$("#jobTemplateFile").trigger("click");
    first.$("#jobTableFile").trigger("click");
    first.$("#jobAskNo").prop("checked", true);
    first.$("#jobStart").trigger("click");
    first.$("#jobNext").trigger("click");
    await first.idle();
    assert.deepEqual(first.sent().filter((c) => !c.startsWith("DEVCONF")), ["NOME 1234 SITE_1"], "applied without asking");
    assert.equal(first.cells("#jobReport")[0][4], "Failed", "the fake unit keeps its name");
    let report = "";
    first.mainWindow.saveReportFile = (name, text) => {
        report += text;
        return { path: `/home/tech/${name}`, error: "" };
    };
    first.$("#jobExportCsv").trigger("click");
    first.$("#jobExportPage").trigger("click");
    assert.match(report, /commissioning|Commissioning/);
    for (const [what, text] of [["the job", store.job], ["the reports", report]]) {
        assert.ok(!text.includes("1234"), `the unit password stays out of ${what}`);
    }

    const again = await jobPage({ template, store });
    assert.equal(again.shown("#jobKept"), true);
    assert.equal(again.$("#jobKeptUnits").text(), "1 unit so far");
    assert.equal(again.shown("#jobSetup"), false);
    again.$("#jobResume").trigger("click");
    assert.deepEqual(again.cells("#jobReport").filter((r) => r.length > 1).map((r) => r[4]), ["Failed"]);

    // A unit that did not fail before is left alone while retrying.
    const other = copy(FULL_MODEL);
    other.numero = "+0100";
    again.answer = (command, page) => (command === "DEVCONF $$$$" ? require("./fixtures/pages").dumpOf(other, page.window.TR850).replace("TESTUNIT'+0001", "TESTUNIT'+0100") : "\n");
    again.$("#jobRetry").trigger("click");
    await again.idle();
    assert.deepEqual(again.sent(), ["DEVCONF $$$$"]);
    assert.match(again.$("#pageError").text(), /is not one of the job's failed units: nothing was sent to it/);

    again.$("#jobEnd").trigger("click");
    again.$("#modalEndJobYes").trigger("click");
    assert.equal(store.job, undefined, "an ended job is offered no more");
    assert.equal(again.shown("#jobSetup"), true);
});

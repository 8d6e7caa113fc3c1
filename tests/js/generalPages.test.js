"use strict";

// The general pages' own logic on jsdom: which fields a save checks and what it sends. The
// real engine and the simulated unit are the end-to-end tests' part.
const test = require("node:test");
const assert = require("node:assert/strict");
const { openPage, FULL_MODEL } = require("./fixtures/pages");

const model = (change = () => {}) => {
    const m = structuredClone(FULL_MODEL);
    change(m);
    return m;
};

const message = ($) => ($("#pageError").css("display") === "none" ? "" : $("#pageError").text());
// The unit of these tests reports only its users as the page left them, so a save's check may
// find other fields not taken: what matters here is that no field was refused.
const refusal = ($) => (/^The field/.test(message($)) ? message($) : "");

// Pasted past the key filter, a changed text is refused at save, named by its label, and
// nothing goes out.
const PASTED = [
    ["nome", "<b>x</b>", "Name"],
    ["nome", "CAF\u00c9", "Name"],
    ["numero", "+39abc", "Phone number"],
    ["centro", "+39 02", "Service center"],
];

for (const [field, pasted, label] of PASTED) {
    test(`basic page: a pasted ${field} ${JSON.stringify(pasted)} is refused at save`, async () => {
        const page = await openPage("general_basic.html");
        const { $, window } = page;
        $(`#${field}`).val(pasted);
        $("#conferma").prop("checked", false);
        $("#saveBasic").click();
        await page.idle();
        assert.deepEqual(page.sent(), []);
        assert.equal(message($), `The field "${label}" does not accept "${pasted}"`);
        assert.equal(window.document.activeElement.id, field);
    });
}

test("basic page: the unit's own texts, unchanged, are neither checked nor sent", async () => {
    const page = await openPage("general_basic.html", { model: model((m) => Object.assign(m, { nome: "HOME.1", centro: "+39-02" })) });
    const { $ } = page;
    $("#conferma").prop("checked", false);
    $("#saveBasic").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["CONFERMA 1234 OFF", "DEVCONF $$$$"]);
    assert.equal(refusal($), "");
});

// The periodic alarms on, every 3600 seconds: what goes out for the period and the switch.
const PERIODS = [
    { name: "a changed period alone", period: "600", on: true, sent: ["RESETALLARMI 1234 ON 600", "DEVCONF $$$$"] },
    { name: "an unchanged period", period: "3600", on: true, sent: [] },
    { name: "a period pasted past its filter", period: "60s", on: true, sent: [], refused: "60s" },
    { name: "a changed period with the switch turned off", period: "60s", on: false, sent: ["RESETALLARMI 1234 OFF", "DEVCONF $$$$"] },
];

for (const c of PERIODS) {
    test(`basic page: ${c.name}`, async () => {
        const page = await openPage("general_basic.html", { model: model((m) => { m.resetAllarmi = { onoff: "1", period: "3600" }; }) });
        const { $ } = page;
        assert.equal($("#resetAllarmiPeriod").val(), "3600");
        $("#resetAllarmiPeriod").val(c.period);
        $("#resetAllarmi").prop("checked", c.on);
        $("#saveBasic").click();
        await page.idle();
        assert.deepEqual(page.sent(), c.sent);
        assert.equal(refusal($), c.refused === undefined ? "" : `The field "Send alarm periodically" does not accept "${c.refused}"`);
    });
}

test("basic page: a save with nothing changed sends nothing and the last save's alert goes", async () => {
    const page = await openPage("general_basic.html", { model: model((m) => { m.nome = "OLD_NAME"; }) });
    const { $ } = page;
    $("#nome").val("TESTUNIT");
    $("#saveBasic").click();
    await page.idle();
    assert.equal($("#command_sent_ok").css("display"), "block", message($));
    $("#saveBasic").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["NOME 1234 TESTUNIT", "DEVCONF $$$$"]);
    assert.equal($("#command_sent_ok").css("display"), "none");
});

test("advanced page: the rule's command is checked when changed, and an unchanged rule sends nothing", async () => {
    const page = await openPage("general_advanced.html", { model: model((m) => { m.eseguiComando.comando = "ON-1"; }) });
    const { $, window } = page;
    $("#saveExecuteCommand").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    assert.equal(message($), "");

    $("#eseguiComando_HL").val("L");
    $("#saveExecuteCommand").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["ESEGUICOMANDO 1234 2 L USER1 ON-1", "DEVCONF $$$$"]);

    $("#eseguiComando_comando").val("<b>ON</b>");
    $("#saveExecuteCommand").click();
    await page.idle();
    assert.equal(page.sent().length, 2);
    assert.equal(message($), 'The field "Command" does not accept "<b>ON</b>"');
    assert.equal(window.document.activeElement.id, "eseguiComando_comando");
});

test("advanced page: namesakes are told apart, and a rule the unit would give to the first of them is refused", async () => {
    const page = await openPage("general_advanced.html", {
        model: model((m) => {
            m.utenti.push({ numero: "+0005", nome: "USER1", livello: "1", allarmi: "0", ring: "0", abilitazioni: [] });
        }),
    });
    const { $, window } = page;
    assert.deepEqual(Array.from($("#eseguiComando_utente option"), (o) => o.textContent), ["USER1 (+0003)", "ADMIN", "USER1 (+0005)"]);
    assert.equal($("#eseguiComando_utente").prop("selectedIndex"), 0);

    $("#eseguiComando_utente").prop("selectedIndex", 2);
    $("#saveExecuteCommand").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    assert.equal(message($), "Several users are called USER1, and the unit would give the rule to the first of them (+0003). "
        + "Rename one of them on the users page first.");
    assert.equal(window.document.activeElement.id, "eseguiComando_utente");

    $("#eseguiComando_utente").prop("selectedIndex", 1);
    $("#saveExecuteCommand").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["ESEGUICOMANDO 1234 2 H ADMIN ON 1", "DEVCONF $$$$"]);
});

test("advanced page: a port form sends its port only when a selector differs from the unit's", async () => {
    const page = await openPage("general_advanced.html");
    const { $ } = page;
    $("#saveRs485").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    $("#rs485_bit_stop").val("1");
    $("#saveRs485").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["SETPORT 1234 485 115200 O 7 1", "DEVCONF $$$$"]);
});

test("the window's title names the unit whose configuration the page holds", async () => {
    const page = await openPage("general_basic.html", { model: model((m) => Object.assign(m, { nome: "HOME.1" })) });
    assert.equal(page.window.document.title, "Pelinor 3 \u2013 HOME.1");
    page.window.TR850.dropModel();
    assert.equal(page.window.document.title, "Pelinor 3");
});

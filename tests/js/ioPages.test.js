"use strict";

// The input and output pages' own logic on jsdom: the overview table, the quick actions, and
// what each form refuses or sends. The real engine and the simulated unit are the
// end-to-end tests' part.

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, settle } = require("./harness");
const { FULL_BODY, FULL_MODEL, reply } = require("./fixtures/tr850");

function model(change = () => {}) {
    const m = JSON.parse(JSON.stringify(FULL_MODEL));
    change(m);
    return m;
}

// A page opened with a stored model, the port settings stored (no dialog) and the given keys.
async function open(name, { tr850 = model(), keys = {}, platform } = {}) {
    const storage = Object.assign({
        tr850: JSON.stringify(tr850),
        serialPortConf: JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/pts/9", isUSB: true }),
    }, keys);
    const page = await loadPage({ page: `${name}.html`, storage, platform });
    const { window, $ } = page;
    return {
        ...page,
        sent: () => page.serial.sent(),
        answer: async (text = " COMANDO ESEGUITO") => {
            page.serial.response.emit(text);
            await settle(window);
        },
        silence: async () => {
            page.serial.timeout.emit("Wait read response timeout");
            await settle(window);
        },
        // A save's command answered and the reading back that checks it left unanswered.
        answerSave: async () => {
            page.serial.response.emit(" COMANDO ESEGUITO");
            await settle(window);
            page.serial.timeout.emit("Wait read response timeout");
            await settle(window);
        },
        val: (id, value) => $(window.document.getElementById(id)).val(value),
        submit: async (formId) => {
            $(`#${formId}`).trigger("submit");
            await settle(window);
        },
        focused: () => window.document.activeElement.id,
        // jsdom lays nothing out: shown is what no inline style hides.
        shown: (selector) => $(selector).parents().addBack().filter(function () {
            return $(this).css("display") === "none";
        }).length === 0,
        message: () => ($("#pageError").css("display") === "none" ? "" : $("#pageError").text()),
    };
}

test("overview rows: groups in order, one class each, values from the model", async () => {
    const page = await open("io", {
        tr850: model((m) => {
            m.dos[0].stato = "";
            m.dis.push({ n: "3", etichetta: "SPARE", modo: "0", mnem0: "", mnem1: "", stato: "0" });
            m.dis.push({ n: "4", etichetta: "RESETTER", modo: "2", mnem0: "Low", mnem1: "High", stato: "1" });
            m.termostato[0].stato = "...";
            m.dis[1].enable = "0";
        }),
    });
    const { $ } = page;
    const rows = [...$("#tableIo tr").map(function () {
        return [[this.className, $(this).attr("data-n"), ...$(this).children("td").map(function () {
            return $(this).text();
        }).get()]];
    }).get()];
    assert.deepEqual(rows, [
        ["ai", "1", "LEVEL", "25 m", "", "", ""],
        ["ai", "2", "PRESS", "1.5 bar", "", "", ""],
        ["termostato", "3", "TEMP1", "...", " Thermostat", "", " Send SMS"],
        ["do", "1", "PUMP", "---", "Off", "", "On"],
        ["do", "2", "VALVE", "Open", "Shut", "", "\u2713 Open"],
        ["di", "1", "DOOR", "Closed", "", "", ""],
        ["di", "2", "METER", "123", "Start", "Stop", "\u2713 Stop"],
        ["di", "3", "SPARE", "---", "", "", ""],
        ["di", "4", "RESETTER", "High", "", "", ""],
    ]);
    assert.equal($("#tableIo tr.termostato input.termostato").prop("checked"), true);
    assert.equal($("#tableIo tr.termostato input.messterm").prop("checked"), false);
    assert.deepEqual(page.sent(), ["DEVCONF $$$$"], "opening the page reads the unit");
});

// Which of an output's buttons is the state it is in, told by the state's text alone.
test("overview: units of measure beside known values, and the state the unit is in marked", async () => {
    const outputs = [
        { mnem0: "Off", mnem1: "On", stato: "Off", pressed: ["true", "false"] },
        { mnem0: "Off", mnem1: "On", stato: "On", pressed: ["false", "true"] },
        { mnem0: "", mnem1: "On", stato: "", pressed: ["true", "false"] },
        { mnem0: "Same", mnem1: "Same", stato: "Same", pressed: ["false", "false"] },
        { mnem0: "Off", mnem1: "On", stato: "", pressed: ["false", "false"] },
    ];
    const page = await open("io", {
        tr850: model((m) => {
            m.ais[1].um = "";
            m.ais.push({ n: "3", etichetta: "FLOW", min: 0, max: 10, decimali: "0", um: "m3/h", stato: "" });
            m.dos = outputs.map((o, i) => ({ n: String(i + 1), etichetta: "OUT" + i, modo: "0", mnem0: o.mnem0, mnem1: o.mnem1, ritardo: "0", impulso: "0", stato: o.stato, squilli: [] }));
        }),
    });
    const { $ } = page;
    const value = (selector) => $(selector).children("td").eq(1).text();
    assert.equal(value("tr.ai[data-n='1']"), "25 m");
    assert.equal(value("tr.ai[data-n='2']"), "1.5", "an input without a unit shows the value alone");
    assert.equal(value("tr.ai[data-n='3']"), "", "no unit without a value");
    assert.equal(value("tr.termostato"), "21.5 \u00b0C");
    outputs.forEach((o, i) => {
        const row = `tr.do[data-n='${i + 1}']`;
        const pressed = ["mnem0", "mnem1"].map((b) => $(`${row} button.${b}`).attr("aria-pressed"));
        assert.deepEqual(pressed, o.pressed, JSON.stringify(o));
        assert.deepEqual(["mnem0", "mnem1"].map((b) => $(`${row} button.${b}`).hasClass("active")), o.pressed.map((p) => p === "true"));
    });
    assert.equal($("tr.do[data-n='2'] button.mnem1").text(), "\u2713 On");
    assert.equal($("tr.do[data-n='2'] button.mnem0").text(), "Off");
    assert.equal($("#tableIo .activeMark").length, 4, "three outputs and the counter");
    assert.deepEqual(["start", "stop"].map((b) => $(`tr.di[data-n='2'] button.${b}`).attr("aria-pressed")), ["true", "false"]);
    assert.equal($("tr.di[data-n='2'] button.start").text(), "\u2713 Start");
});

test("overview shows the unit's texts as text", async () => {
    const hostile = "<img src=x onerror=window.ran=1>\"'&";
    const page = await open("io", { tr850: model((m) => {
        m.ais[0].etichetta = hostile;
        m.dos[0].mnem1 = hostile;
        m.dis[0].stato = "0";
        m.dis[0].mnem0 = hostile;
    }) });
    const { $, window } = page;
    assert.equal($("#tableIo tr.ai td").first().text(), hostile);
    assert.equal($("#tableIo button.mnem1").first().text(), hostile);
    assert.equal($("#tableIo tr.di td").eq(1).text(), hostile);
    assert.equal($("#tableIo img").length, 0);
    assert.equal(window.ran, undefined);
});

test("overview refresh rebuilds from the new dump and keeps the table when it fails", async () => {
    const page = await open("io");
    const { $ } = page;
    await page.answer(reply(["X'+1'2.1.0 EN'2.0'1'0'0'1'0'1'+2'0'18", "6:7'SIREN'0'Quiet'Loud'0'1"]));
    assert.deepEqual([...$("#tableIo tr").map(function () {
        return this.className + $(this).attr("data-n");
    }).get()], ["do7"]);
    assert.equal($("#tableIo tr td").eq(1).text(), "Loud");

    $("#stato").trigger("click");
    await page.silence();
    assert.equal($("#tableIo tr").length, 1);
    assert.match(page.message(), /timeout/);
    assert.deepEqual(page.sent(), ["DEVCONF $$$$", "DEVCONF $$$$"]);
});

test("overview quick actions send their command, read the unit again and never open the row", async () => {
    const page = await open("io", { tr850: model((m) => { m.versione.lang = "EN"; }) });
    const { $, window } = page;
    await page.answer("");
    window.localStorage.removeItem("currentDo");
    window.localStorage.removeItem("currentDi");
    window.localStorage.removeItem("currentAi");
    const actions = [
        ["tr.do[data-n='2'] button.mnem1", "ON 2"],
        ["tr.do[data-n='1'] button.mnem0", "OFF 1"],
        ["tr.di[data-n='2'] button.start", "START 2"],
        ["tr.di[data-n='2'] button.stop", "STOP 2"],
        ["tr.termostato input.messterm", "MESSTHERM 3 ON"],
        ["tr.termostato input.termostato", "THERM 3 OFF"],
    ];
    for (const [selector, command] of actions) {
        $(selector)[0].click();
        await page.answer();
        assert.deepEqual(page.sent().slice(-2), [command, "DEVCONF $$$$"], selector);
        await page.answer("");
    }
    // The label's text toggles its box, and stays on the page too.
    $("tr.termostato input.messterm").closest("label").find("span")[0].click();
    await page.answer();
    assert.deepEqual(page.sent().slice(-2), ["MESSTHERM 3 OFF", "DEVCONF $$$$"]);
    await page.answer("");
    assert.deepEqual(["currentDo", "currentDi", "currentAi"].map((k) => window.localStorage.getItem(k)), [null, null, null]);
    assert.deepEqual(JSON.parse(window.localStorage.getItem("tr850")).termostato[0], Object.assign(model().termostato[0], { termostato: "0", messterm: "0" }));
});

test("overview: the row shows the state the unit reports right after a quick action", async () => {
    const page = await open("io");
    const { $ } = page;
    await page.answer(reply(["X'+1'2.1.0 IT'2.0'1'0'0'1'0'1'+2'0'18", "6:7'SIREN'0'Quiet'Loud'0'0"]));
    assert.equal($("#tableIo tr.do td").eq(1).text(), "Quiet");
    $("tr.do[data-n='7'] button.mnem1")[0].click();
    await page.answer();
    await page.answer(reply(["X'+1'2.1.0 IT'2.0'1'0'0'1'0'1'+2'0'18", "6:7'SIREN'0'Quiet'Loud'0'1"]));
    assert.deepEqual(page.sent().slice(-2), ["ON 7", "DEVCONF $$$$"]);
    assert.equal($("#tableIo tr.do td").eq(1).text(), "Loud");
});

test("overview: a failed thermostat switch leaves the box as the unit has it", async () => {
    const page = await open("io");
    const { $ } = page;
    await page.answer("");
    const box = $("tr.termostato input.termostato")[0];
    box.click();
    assert.equal(box.checked, false);
    await page.silence();
    assert.equal(box.checked, true);
    assert.equal(JSON.parse(page.window.localStorage.getItem("tr850")).termostato[0].termostato, "1");
    assert.match(page.message(), /timeout/);
});

test("overview rows lead to their pages with the keys those pages read", async () => {
    const page = await open("io");
    await page.answer("");
    const cases = [
        ["tr.ai[data-n='2'] td:first", { currentAi: "2", isTermostato: "false" }],
        ["tr.termostato td:first", { currentAi: "3", isTermostato: "true" }],
        ["tr.di[data-n='2'] td:eq(1)", { currentDi: "2" }],
        ["tr.do[data-n='1'] td.quick:eq(1)", { currentDo: "1" }],
    ];
    for (const [selector, keys] of cases) {
        page.errors.length = 0;
        page.$(selector)[0].click();
        for (const [key, value] of Object.entries(keys)) {
            assert.equal(page.window.localStorage.getItem(key), value, selector);
        }
        // jsdom does not navigate, so the page stays for the next row.
        assert.ok(page.errors.some((e) => /navigation/i.test(String(e.message || e))), "the page tries to leave");
    }
});

test("analog input: measuring form filled from the model, range checked as the unit stores it", async () => {
    const page = await open("ai", { keys: { currentAi: "2", isTermostato: "false" } });
    const { $ } = page;
    assert.deepEqual([$("#etichetta").val(), $("#min").val(), $("#max").val(), $("#um").val(), $("#decimali").val()],
        ["PRESS", "-2.5", "16", "bar", "2"]);
    assert.ok(!page.shown("#soglia"));
    assert.ok(page.shown("#confAlarmA"));
    const cases = [
        // min, max, decimals, sent (or null), refused field
        ["327.67", "0", "2", "CONF AI 1234 2 PRESS 32767 0 2 bar", null],
        ["327.68", "0", "2", null, "min"],
        ["-50", "10", "3", null, "min"],
        ["0", "-32768", "0", null, "max"],
        ["-2.5", "16", "2", "CONF AI 1234 2 PRESS -250 1600 2 bar", null],
        ["1e2", "16", "0", null, "min"],
        ["-", "16", "0", null, "min"],
    ];
    for (const [min, max, decimali, sent, refused] of cases) {
        const before = page.sent().length;
        page.val("min", min);
        page.val("max", max);
        page.val("decimali", decimali);
        await page.submit("formAi");
        assert.deepEqual(page.sent().slice(before), sent === null ? [] : [sent], `${min} ${max} ${decimali}`);
        if (refused !== null) {
            assert.equal(page.focused(), refused);
            assert.match(page.message(), new RegExp(`"${{ min: "Min", max: "Max" }[refused]}"`));
        } else {
            await page.answerSave();
        }
    }
});

test("analog input: thermostat threshold shown and typed with its tenths, the unit's whole range saved, the range kept", async () => {
    const tr850 = model((m) => Object.assign(m.termostato[0], { soglia: "255", ingresso: "2", min: "500", max: "0" }));
    const page = await open("ai", { tr850, keys: { currentAi: "3", isTermostato: "true" } });
    const { $, window } = page;
    assert.deepEqual([$("#soglia").val(), $("#out").val(), $("#ingresso").val()], ["25.5", "2", "2"]);
    assert.ok(!page.shown("#min"));
    assert.ok(!page.shown("#confAlarmA"));
    const shown = { "255": "25.5", "-255": "-25.5", "9": "0.9", "250": "25", "65535": "6553.5", "32768": "3276.8", "": "", "x": "" };
    for (const [soglia, text] of Object.entries(shown)) {
        assert.equal(window.AnalogInput.shownThreshold(soglia), text, soglia);
    }
    await page.submit("formAi");
    assert.deepEqual(page.sent(), [], "saved unchanged, the thermostat sends nothing");

    // Typed key by key: one decimal, no sign.
    page.val("soglia", "");
    for (const key of "-22.55") {
        const event = window.jQuery.Event("keypress", { which: key.charCodeAt(0) });
        $("#soglia").trigger(event);
        if (!event.isDefaultPrevented()) {
            page.val("soglia", $("#soglia").val() + key);
        }
    }
    assert.equal($("#soglia").val(), "22.5");
    assert.equal($("#soglia + .fieldUnit + .keyRefused").text(), 'Not taken here: "5"');

    const outOfRange = (typed) => `The threshold ${typed} is beyond what the unit holds: from 0 to 6553.5, one decimal at most.`;
    const cases = [
        // typed, sent (or null), message when refused
        ["22.5", "SETTERM 1234 3 TEMP1 500 0 225 2 2"],
        ["0", "SETTERM 1234 3 TEMP1 500 0 0 2 2"],
        ["3276.8", "SETTERM 1234 3 TEMP1 500 0 32768 2 2"],
        ["6553", "SETTERM 1234 3 TEMP1 500 0 65530 2 2"],
        ["6553.5", "SETTERM 1234 3 TEMP1 500 0 65535 2 2"],
        ["6553.6", null, outOfRange("6553.6")],
        ["-5", null, outOfRange("-5")],
        ["-0.1", null, outOfRange("-0.1")],
        ["22.", null, 'The field "Threshold" does not accept "22."'],
        ["2.25", null, 'The field "Threshold" does not accept "2.25"'],
    ];
    for (const [typed, sent, refused] of cases) {
        const before = page.sent().length;
        page.val("soglia", typed);
        await page.submit("formAi");
        assert.deepEqual(page.sent().slice(before), sent === null ? [] : [sent], typed);
        if (sent === null) {
            assert.equal(page.focused(), "soglia");
            assert.equal(page.message(), refused);
        } else {
            await page.answerSave();
        }
    }
});

test("analog input: the control switches the form, inputs above 2 have none, macOS gets a select", async () => {
    const page = await open("ai", { keys: { currentAi: "1", isTermostato: "false" } });
    const { $ } = page;
    $("#confTermostato")[0].click();
    assert.ok(page.shown("#soglia"));
    assert.ok(!page.shown("#um"));
    page.val("soglia", "30");
    await page.submit("formAi");
    assert.deepEqual(page.sent(), ["SETTERM 1234 1 LEVEL 700 -80 300 1 1"]);

    const third = await open("ai", { tr850: model((m) => { m.ais.push({ n: "3", etichetta: "AUX", min: 0, max: 5, decimali: "0", um: "V", stato: "1" }); }), keys: { currentAi: "3", isTermostato: "false" } });
    assert.ok(!third.shown("#confTermostato"));

    const mac = await open("ai", { keys: { currentAi: "3", isTermostato: "true" }, platform: "MacIntel" });
    assert.equal(mac.$("select#confTermostato").val(), "1");
    mac.$("#confTermostato").val("0").trigger("change");
    assert.ok(!mac.shown("#soglia"));
});

// The fields as their pages' labels name them.
const LABELS = {
    etichetta: "Name", um: "Units", ritardo: "Delay", messaggio: "Message", inizio: "Current value", fine_conteggio: "End",
    invio: "Sending frequency", mnem0: "Label open", impulso: "Pulse duration",
};

test("pasted texts the key filters refuse are refused at save, naming the field", async () => {
    const pages = [
        ["ai", { currentAi: "1", isTermostato: "false" }, "formAi", [["etichetta", "MY TANK"], ["um", "m3"]]],
        ["ai_alarm", { currentAi: "1", currentAB: "A" }, "formAiAlarm", [["ritardo", "1O"], ["messaggio", "50% FULL"]]],
        ["di", { currentDi: "2" }, "formDi", [["inizio", "12a"], ["fine_conteggio", "65535"], ["invio", "1093"]]],
        ["di", { currentDi: "1" }, "formDi", [["mnem0", "Wide open"]]],
        ["di_alarm", { currentDi: "1", currentHL: "H" }, "formDiAlarm", [["ritardo", "-1"]]],
        ["do", { currentDo: "1" }, "formDo", [["impulso", "+5"], ["etichetta", "PUMP-1"]]],
    ];
    for (const [name, keys, form, fields] of pages) {
        const page = await open(name, { keys });
        for (const [field, pasted] of fields) {
            const kept = page.$(`#${field}`).val();
            page.val(field, pasted);
            await page.submit(form);
            assert.deepEqual(page.sent(), [], `${name} ${field}`);
            assert.equal(page.focused(), field);
            assert.equal(page.message(), `The field "${LABELS[field]}" does not accept "${pasted}"`);
            page.val(field, kept);
        }
    }
});

// Whatever a field's key filter lets through, the unit's page marker never goes out: the unit
// would cut it out of every later reading of its configuration.
test("a text holding the unit's page marker is refused at save, whatever the field's filter", async () => {
    const page = await open("do", { keys: { currentDo: "1" } });
    page.$("#etichetta").attr("data-filter", "[^']*");
    for (const text of ["LOW 1/$$$$", "12/$$$$/1"]) {
        page.val("etichetta", text);
        await page.submit("formDo");
        assert.deepEqual(page.sent(), [], text);
        assert.equal(page.focused(), "etichetta");
        assert.equal(page.message(), `The field "Name" does not accept "${text}"`);
    }
    page.val("etichetta", "PAY/$$$$");
    await page.submit("formDo");
    assert.equal(page.sent()[0], "CONF DO 1234 1 PAY/$$$$ OPEN Off On 0 0", "no digits before it: no marker");
});

test("analog alarm: filled from the model or left empty; no one is 0; a sign alone is refused", async () => {
    const page = await open("ai_alarm", { keys: { currentAi: "1", currentAB: "B" } });
    const { $ } = page;
    assert.deepEqual(["AB", "valore", "HL", "ritardo", "out", "modo", "messaggio"].map((id) => $(`#${id}`).val()),
        ["B", "5", "L", "0", "0", "3", "LOW LEVEL"]);
    assert.equal($("#out option").first().text(), "No one");
    await page.submit("formAiAlarm");
    assert.deepEqual(page.sent(), [], "saved unchanged, the alarm sends nothing");
    page.val("ritardo", "1");
    await page.submit("formAiAlarm");
    assert.deepEqual(page.sent(), ["ALLARMEAI 1234 1 B 5 L 1 0 3 LOW LEVEL"]);

    const none = await open("ai_alarm", { keys: { currentAi: "2", currentAB: "A" } });
    assert.deepEqual(["valore", "ritardo", "messaggio"].map((id) => none.$(`#${id}`).val()), ["", "", ""]);
    none.val("valore", "-");
    none.val("ritardo", "0");
    none.val("messaggio", "X");
    await none.submit("formAiAlarm");
    assert.deepEqual(none.sent(), []);
    assert.equal(none.focused(), "valore");
    assert.match(none.message(), /"Threshold" holds no number/);
    none.val("messaggio", "");
    none.val("valore", "1");
    await none.submit("formAiAlarm");
    assert.equal(none.focused(), "messaggio");
    assert.equal(none.message(), "", "an empty field only takes the focus");
});

// The threshold goes to the unit as typed: a whole number the unit holds, -32767 to 32767.
test("analog alarm: the threshold is a whole number the unit holds, refused with the range beyond it", async () => {
    const outOfRange = (typed) => `The threshold ${typed} is beyond what the unit holds: whole numbers from -32767 to 32767.`;
    const cases = [
        // typed (also pasted), sent (or null), message when refused
        ["900", "ALLARMEAI 1234 1 A 900 H 10 1 1 HIGH LEVEL"],
        ["-32767", "ALLARMEAI 1234 1 A -32767 H 10 1 1 HIGH LEVEL"],
        ["32767", "ALLARMEAI 1234 1 A 32767 H 10 1 1 HIGH LEVEL"],
        ["+12", "ALLARMEAI 1234 1 A +12 H 10 1 1 HIGH LEVEL"],
        ["32768", null, outOfRange("32768")],
        ["-32768", null, outOfRange("-32768")],
        ["100000", null, outOfRange("100000")],
        ["90.5", null, 'The field "Threshold" holds no number: "90.5"'],
        ["-", null, 'The field "Threshold" holds no number: "-"'],
    ];
    const page = await open("ai_alarm", { keys: { currentAi: "1", currentAB: "A" } });
    for (const [typed, sent, refused] of cases) {
        const before = page.sent().length;
        page.val("valore", typed);
        await page.submit("formAiAlarm");
        assert.deepEqual(page.sent().slice(before), sent === null ? [] : [sent], typed);
        if (sent === null) {
            assert.equal(page.focused(), "valore", typed);
            assert.equal(page.message(), refused);
        } else {
            await page.answerSave();
        }
    }
});

test("digital input: a counter save is CONF DI then CONTATORE, then the check against the unit", async () => {
    const page = await open("di", { keys: { currentDi: "1" } });
    assert.ok(page.shown("#confAlarmH"));
    page.val("modo", "1").trigger("change");
    assert.ok(!page.shown("#mnem0"));
    page.val("inizio", "0");
    page.val("fine_conteggio", "100");
    page.val("invio", "060");
    await page.submit("formDi");
    assert.deepEqual(page.sent(), ["CONF DI 1234 1 DOOR CONTATORE Open Closed"]);
    await page.answer();
    assert.deepEqual(page.sent().slice(1), ["CONTATORE 1234 1 0 60 100 "]);
    await page.answer();
    assert.deepEqual(page.sent().slice(2), ["DEVCONF $$$$"]);
});

// After CONF DI the model holds the new label; the unit may not. The unit is read again: what
// it answers becomes the model, and without an answer no model is kept.
const COUNTER_FAILS = [
    { name: "the unit answers", read: (page) => page.answer(reply(FULL_BODY)), stored: ["METER", "1", "123"],
        message: /timeout.* The unit's configuration was read again; the form keeps what was typed\.$/ },
    { name: "the unit is gone", read: (page) => page.silence(), stored: null,
        message: /timeout.* The unit could not be read to show what it holds now \(Wait read response timeout\), so the page no longer holds its configuration\. Read the unit's configuration again \(Connect in the port settings\)\.$/ },
];

test("digital input: CONTATORE failing after CONF DI keeps the form as typed and the model is the unit's again", async (t) => {
    for (const { name, read, stored, message } of COUNTER_FAILS) {
        await t.test(name, async () => {
            const page = await open("di", { keys: { currentDi: "2" } });
            const { $, window } = page;
            assert.deepEqual(["etichetta", "modo", "inizio", "fine_conteggio", "invio", "out"].map((id) => $(`#${id}`).val()),
                ["METER", "1", "123", "500", "2", "2"]);
            page.val("etichetta", "METER_B");
            page.val("inizio", "7");
            await page.submit("formDi");
            await page.answer();
            await page.silence();
            assert.deepEqual(page.sent(), ["CONF DI 1234 2 METER_B CONTATORE Off On", "CONTATORE 1234 2 7 2 500 2", "DEVCONF $$$$"]);
            await read(page);
            assert.deepEqual([$("#etichetta").val(), $("#inizio").val()], ["METER_B", "7"]);
            const model = JSON.parse(window.localStorage.getItem("tr850"));
            assert.deepEqual(model === null ? null : [model.dis[1].etichetta, model.dis[1].modo, model.dis[1].inizio], stored);
            assert.equal(window.TR850.tr850.dis.length, stored === null ? 0 : 2);
            assert.match(page.message(), message);
        });
    }
});

test("digital alarm and output: filled from the model, saved as typed", async () => {
    const low = await open("di_alarm", { keys: { currentDi: "1", currentHL: "L" } });
    assert.deepEqual([low.$("#HL").val(), low.$("#ritardo").val(), low.$("#messaggio").val()], ["L", "", ""]);
    low.val("ritardo", "3");
    low.val("messaggio", "DOOR SHUT NOW");
    await low.submit("formDiAlarm");
    assert.deepEqual(low.sent(), ["ALLARMEDI 1234 1 L 3 DOOR SHUT NOW"]);

    const output = await open("do", { keys: { currentDo: "2" }, tr850: model((m) => { m.versione.lang = "EN"; }) });
    assert.deepEqual(["etichetta", "modo", "mnem0", "mnem1", "ritardo", "impulso"].map((id) => output.$(`#${id}`).val()),
        ["VALVE", "1", "Shut", "Open", "5", "3"]);
    output.val("modo", "3");
    await output.submit("formDo");
    assert.deepEqual(output.sent(), ["CONF DO 1234 2 VALVE PULSEC Shut Open 5 3"]);
});

// Each form saved as the unit's configuration fills it sends nothing; with one field changed
// it sends its command, the unit's own texts that no key filter takes going back unchecked.
const UNCHANGED = [
    ["ai", { currentAi: "2", isTermostato: "false" }, "formAi", (m) => { m.ais[1].etichetta = "PRESS-1"; },
        ["um", "psi"], "CONF AI 1234 2 PRESS-1 -250 1600 2 psi"],
    ["ai", { currentAi: "3", isTermostato: "true" }, "formAi", (m) => Object.assign(m.termostato[0], { etichetta: "TEMP.1", ingresso: "2" }),
        ["soglia", "20"], "SETTERM 1234 3 TEMP.1 700 -80 200 2 2"],
    ["ai_alarm", { currentAi: "1", currentAB: "A" }, "formAiAlarm", (m) => { m.allarmiAi[0].messaggio = "HIGH LEVEL!"; },
        ["ritardo", "20"], "ALLARMEAI 1234 1 A 50 H 20 1 1 HIGH LEVEL!"],
    ["di", { currentDi: "1" }, "formDi", (m) => { m.dis[0].mnem0 = "Open."; },
        ["etichetta", "GATE"], "CONF DI 1234 1 GATE NORMALE Open. Closed"],
    ["di", { currentDi: "2" }, "formDi", (m) => { m.dis[1].etichetta = "METER-2"; },
        ["fine_conteggio", "600"], "CONTATORE 1234 2 123 2 600 2"],
    ["di_alarm", { currentDi: "1", currentHL: "H" }, "formDiAlarm", (m) => { m.allarmiDi[0].messaggio = "DOOR-OPEN"; },
        ["ritardo", "6"], "ALLARMEDI 1234 1 H 6 DOOR-OPEN"],
    ["do", { currentDo: "1" }, "formDo", (m) => { m.dos[0].etichetta = "PUMP-1"; },
        ["ritardo", "7"], "CONF DO 1234 1 PUMP-1 OPEN Off On 7 0"],
];

for (const [name, keys, form, change, [field, value], sent] of UNCHANGED) {
    test(`${name} ${JSON.stringify(keys)}: unchanged sends nothing; a change sends with the unit's own texts unchecked`, async () => {
        const page = await open(name, { tr850: model(change), keys });
        await page.submit(form);
        assert.deepEqual(page.sent(), []);
        assert.equal(page.message(), "");
        page.val(field, value);
        await page.submit(form);
        assert.deepEqual(page.sent(), [sent]);
        assert.equal(page.message(), "");
    });
}

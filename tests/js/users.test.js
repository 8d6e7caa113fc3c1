"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { openPage, completion, dumpOf, FULL_MODEL } = require("./fixtures/pages");

const model = (change) => {
    const m = JSON.parse(JSON.stringify(FULL_MODEL));
    change(m);
    return m;
};

const options = ($, id) => Array.from($(`#${id} option`), (o) => `${o.value}=${o.textContent}`);
const plain = (value) => JSON.parse(JSON.stringify(value));

test("users list: rows show the unit's texts as text, with one marker at a time", async () => {
    const hostile = "<img src=x onerror=window.ran=1>";
    const page = await openPage("users.html", {
        model: model((m) => {
            m.utenti[0].nome = hostile;
            m.utenti.push({ numero: "+0009", nome: "ODD", livello: "7", allarmi: "0", ring: "0", abilitazioni: [] });
        }),
        storage: { currentUserNumber: "+0003" },
    });
    const { $, window } = page;
    const rows = Array.from($("#tableUtenti tr"), (tr) => Array.from($(tr).children("td"), (td) => td.textContent));
    assert.deepEqual(rows, [
        [hostile, "+0003", "Standard", ""],
        ["ADMIN", "+0004", "Administrator", ""],
        ["ODD", "+0009", "7", ""],
    ]);
    assert.equal(window.ran, undefined);
    assert.equal(window.localStorage.getItem("currentUserNumber"), null);

    $("#tableUtenti tr:eq(1) td:last").click();
    $("#tableUtenti tr:eq(2) td:last").click();
    assert.deepEqual(Array.from($("#tableUtenti .icon-radio-button.checked"), (m) => m.getAttribute("value")), ["+0009"]);
    assert.equal($("#tableUtenti .icon-radio-button.unchecked").length, 2);
    assert.equal(window.localStorage.getItem("currentUserNumber"), null, "the marker cell opens nothing");
});

test("users list: Add shows for fewer than 30 users", async () => {
    for (const [count, shown] of [[29, true], [30, false]]) {
        const users = Array.from({ length: count }, (_, i) => ({ numero: `+1${i}`, nome: `U${i}`, livello: "1", allarmi: "0", ring: "0", abilitazioni: [] }));
        const { $ } = await openPage("users.html", { model: model((m) => { m.utenti = users; }) });
        assert.equal($("#addUtente").css("display") !== "none", shown, `${count} users`);
    }
});

test("users list: Delete asks nothing without a marked row, asks first naming the marked user, and deletes on Yes", async () => {
    const page = await openPage("users.html");
    const { $ } = page;
    const asking = () => $("#modalDeleteUser").hasClass("in");
    $("#deleteUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    assert.ok(!asking());

    $("#tableUtenti tr:eq(0) td:last").click();
    $("#deleteUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), [], "nothing goes before the answer");
    assert.ok(asking());
    assert.equal($("#modalDeleteUserQuestion").text(), "Delete the user USER1 (+0003) from the unit?");
    $("#modalDeleteUserNo").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    assert.ok(!asking());

    $("#deleteUtente").click();
    $("#modalDeleteUserYes").click();
    await page.idle();
    assert.ok(!asking());
    assert.deepEqual(page.sent(), ["CANCELLA 1234 +0003", "DEVCONF $$$$"]);
    assert.deepEqual(Array.from($("#tableUtenti tr td:first-child"), (td) => td.textContent), ["ADMIN"]);
});

test("user page: fills the user the list stored, variables in text order, the first ring of the number", async () => {
    const { $ } = await openPage("user.html", {
        model: model((m) => {
            m.ais.push({ n: "10", etichetta: "FLOW", min: 0, max: 1, decimali: "0", um: "l", stato: "0" });
            m.utenti.push({ numero: "+0005", nome: "NEW", livello: "2", allarmi: "2", ring: "1", abilitazioni: ["DI2", "AI10", "AI2", "DO9"] });
            m.dos[1].squilli.push({ n: "2", numero: "+0005", modo: "2" });
            m.dos.push({ n: "3", etichetta: "LAMP", modo: "0", squilli: [{ n: "3", numero: "+0005", modo: "3" }] });
        }),
        storage: { currentUserNumber: "+0005" },
    });
    assert.deepEqual(options($, "abilitazioni"), ["AI10=FLOW", "AI2=PRESS", "DI2=METER"]);
    assert.deepEqual(options($, "availableInputs"), ["AI1=LEVEL", "AI3=TEMP1", "DI1=DOOR", "DO1=PUMP", "DO2=VALVE", "DO3=LAMP"]);
    assert.deepEqual(options($, "squillo_n"), ["1=PUMP", "2=VALVE", "3=LAMP"]);
    assert.deepEqual([$("#nome").val(), $("#numero").val(), $("#allarmi").val(), $("#livello").val()], ["NEW", "+0005", "2", "2"]);
    assert.deepEqual([$("#squillo_modo").val(), $("#squillo_n").val(), $("#ring").prop("checked")], ["2", "2", true]);
    assert.equal($(".fHook_abilitazioni").css("display"), "block");
    for (const [livello, shown] of [["1", "none"], ["3", "none"], ["2", "block"]]) {
        $("#livello").val(livello).change();
        assert.equal($(".fHook_abilitazioni").css("display"), shown, `privilege ${livello}`);
    }
});

test("user page: an input the unit lists as a measuring input and as a thermostat is one variable", async () => {
    const { $ } = await openPage("user.html", {
        model: model((m) => {
            m.termostato.unshift({ n: "1", etichetta: "BOILER", min: "700", max: "-80", soglia: "450", out: "1", ingresso: "1", termostato: "1", messterm: "0", stato: "20.0" });
            Object.assign(m.ais[0], { etichetta: "BOILER", min: 700, max: -80, um: "C" });
        }),
        storage: { currentUserNumber: "+0003" },
    });
    assert.deepEqual(options($, "abilitazioni"), ["AI1=BOILER", "DI1=DOOR", "DI2=METER"]);
    assert.deepEqual(options($, "availableInputs"), ["AI2=PRESS", "AI3=TEMP1", "DO1=PUMP", "DO2=VALVE"]);
});

test("user page: a number without a user, or without a ring, leaves the fields as for a new user", async () => {
    for (const [stored, nome] of [["+0404", ""], ["+0004", "ADMIN"]]) {
        const { $ } = await openPage("user.html", {
            model: model((m) => { m.dos[1].squilli = []; }),
            storage: { currentUserNumber: stored },
        });
        assert.equal($("#nome").val(), nome, stored);
        assert.deepEqual([$("#squillo_modo").val(), $("#squillo_n").val()], ["0", "1"], stored);
        assert.equal($("#abilitazioni option").length, 0, stored);
    }
});

// What a save sends, by the stored number and what the model holds, then the check of the
// save. The form gets ANNA, +0007, SMS alarms, and AI1 and DO2 moved to the right list while
// the user is standard; `ring` is a ring mode the technician picks.
const SAVES = [
    { name: "a new user", stored: undefined, livello: "2", abilitazioni: "AI1,DO2",
        sent: ["NUOVO 1234 +0007 ANNA 2 1 AI1 DO2", "RING 1234 +0007 OFF", "DEVCONF $$$$"] },
    { name: "a new user with a ring", stored: undefined, livello: "2", abilitazioni: "AI1,DO2", ring: "2",
        sent: ["NUOVO 1234 +0007 ANNA 2 1 AI1 DO2", "SQUILLO 1234 1 +0007 2", "RING 1234 +0007 OFF", "DEVCONF $$$$"] },
    { name: "a changed user", stored: "+0003", livello: "2", abilitazioni: "AI1,DI1,DI2,DO2",
        sent: ["CANCELLA 1234 +0003", "NUOVO 1234 +0007 ANNA 2 1 AI1 DI1,2 DO2", "SQUILLO 1234 1 +0007 1", "RING 1234 +0007 OFF", "DEVCONF $$$$"] },
    { name: "a stored number the model does not hold", stored: "+0404", livello: "2", abilitazioni: "AI1,DO2",
        sent: ["NUOVO 1234 +0007 ANNA 2 1 AI1 DO2", "RING 1234 +0007 OFF", "DEVCONF $$$$"] },
    { name: "an administrator with variables moved earlier", stored: undefined, livello: "3", abilitazioni: "",
        sent: ["NUOVO 1234 +0007 ANNA 3 1 ", "RING 1234 +0007 OFF", "DEVCONF $$$$"] },
];

for (const save of SAVES) {
    test(`user page: saving ${save.name}`, async () => {
        const storage = save.stored === undefined ? {} : { currentUserNumber: save.stored };
        const page = await openPage("user.html", { storage });
        const { $, window } = page;
        $("#nome").val("ANNA");
        $("#numero").val("+0007");
        $("#allarmi").val("1");
        $("#livello").val("2").change();
        $("#availableInputs").val(["AI1", "DO2"]);
        $("#availableInputs").next("div").children("button").first().click();
        $("#livello").val(save.livello).change();
        if (save.ring !== undefined) {
            $("#squillo_modo").val(save.ring).change();
        }
        $("#saveUtente").click();
        await page.idle();
        assert.deepEqual(page.sent(), save.sent);
        assert.equal($("#pageError").css("display"), "none", $("#pageError").text());
        assert.equal(window.localStorage.getItem("currentUserNumber"), "+0007");
        assert.deepEqual(plain(window.TR850.tr850.utenti.filter((u) => u.numero === "+0007").map((u) => u.abilitazioni.join())),
            [save.abilitazioni]);
    });
}

// A unit may drop a deleted user's rings: a user added again under its own number gets its
// rings on the other outputs again; under a new number, only the page's ring goes.
test("user page: a user saved again under its number keeps its rings on the other outputs", async () => {
    for (const [numero, sent] of [
        ["+0003", ["CANCELLA 1234 +0003", "NUOVO 1234 +0003 USER_B 2 1 AI1 DI1,2", "SQUILLO 1234 1 +0003 1", "SQUILLO 1234 2 +0003 2",
            "RING 1234 +0003 OFF", "DEVCONF $$$$"]],
        ["+0007", ["CANCELLA 1234 +0003", "NUOVO 1234 +0007 USER_B 2 1 AI1 DI1,2", "SQUILLO 1234 1 +0007 1", "RING 1234 +0007 OFF", "DEVCONF $$$$"]],
    ]) {
        const page = await openPage("user.html", {
            model: model((m) => { m.dos[1].squilli.push({ n: "2", numero: "+0003", modo: "2" }); }),
            storage: { currentUserNumber: "+0003" },
        });
        const { $ } = page;
        $("#nome").val("USER_B");
        $("#numero").val(numero);
        $("#saveUtente").click();
        await page.idle();
        assert.deepEqual(page.sent(), sent, numero);
        assert.equal($("#pageError").css("display"), "none", $("#pageError").text());
    }
});

test("user page: an empty or pasted-past-the-filter field sends nothing", async () => {
    const cases = [
        { nome: "", numero: "+0007", focus: "nome", message: "" },
        { nome: "ANNA", numero: "", focus: "numero", message: "" },
        { nome: "ANNA", numero: "+39 333", focus: null, message: "Phone number" },
        { nome: "O'BRIEN", numero: "+0007", focus: null, message: "Name" },
    ];
    for (const c of cases) {
        const page = await openPage("user.html");
        const { $, window } = page;
        $("#nome").val(c.nome);
        $("#numero").val(c.numero);
        $("#saveUtente").click();
        await page.idle();
        assert.deepEqual(page.sent(), [], JSON.stringify(c));
        if (c.focus !== null) {
            assert.equal(window.document.activeElement.id, c.focus);
        }
        assert.equal($("#pageError").text().includes(`"${c.message}"`), c.message !== "", $("#pageError").text());
    }
});

// A number another user of the unit already has: the unit would put the saved user in that
// user's place, so the save is refused and names the holder.
const TAKEN = [
    { name: "a new user", stored: undefined, numero: "+0004" },
    { name: "a changed user", stored: "+0003", numero: "+0004" },
];

for (const c of TAKEN) {
    test(`user page: ${c.name} with another user's number is refused, naming that user`, async () => {
        const storage = c.stored === undefined ? {} : { currentUserNumber: c.stored };
        const page = await openPage("user.html", { storage });
        const { $, window } = page;
        $("#nome").val("EVE");
        $("#numero").val(c.numero);
        $("#saveUtente").click();
        await page.idle();
        assert.deepEqual(page.sent(), []);
        assert.equal($("#pageError").text(),
            "The user ADMIN already has the number +0004, and the unit would replace that user. Give this user another number.");
        assert.equal(window.document.activeElement.id, "numero");
        assert.deepEqual(plain(window.TR850.tr850.utenti.map((u) => u.numero)), ["+0003", "+0004"]);
    });
}

test("user page: a user saved as the unit holds it, ring and variables included, sends nothing", async () => {
    const page = await openPage("user.html", { storage: { currentUserNumber: "+0003" } });
    const { $ } = page;
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), []);
    $("#squillo_modo").val("3").change();
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["CANCELLA 1234 +0003", "NUOVO 1234 +0003 USER1 2 1 AI1 DI1,2", "SQUILLO 1234 1 +0003 3",
        "RING 1234 +0003 OFF", "DEVCONF $$$$"]);
});

test("user page: the user's own name and number as the unit holds them are not checked, a change is", async () => {
    const page = await openPage("user.html", {
        model: model((m) => { m.utenti[0].nome = "USER.1"; }),
        storage: { currentUserNumber: "+0003" },
    });
    const { $ } = page;
    $("#allarmi").val("3");
    $("#saveUtente").click();
    await page.idle();
    assert.equal(page.sent()[1], "NUOVO 1234 +0003 USER.1 2 3 AI1 DI1,2");
    assert.equal($("#pageError").css("display"), "none", $("#pageError").text());

    $("#nome").val("USER.2");
    $("#saveUtente").click();
    await page.idle();
    assert.equal(page.sent().length, 5);
    assert.equal($("#pageError").text(), 'The field "Name" does not accept "USER.2"');
});

test("user page: a save that fails after the deletion keeps the form, says so, and the next save adds the user", async () => {
    const page = await openPage("user.html", { storage: { currentUserNumber: "+0003" } });
    const { $, window } = page;
    $("#nome").val("USER1_B");
    page.answer = (command, page) => (command.startsWith("NUOVO") ? null : completion(command, page));
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["CANCELLA 1234 +0003", "NUOVO 1234 +0003 USER1_B 2 1 AI1 DI1,2", "DEVCONF $$$$"],
        "after a batch that failed midway the unit is read again");
    assert.match($("#pageError").text(), /Wait read response timeout/);
    assert.match($("#pageError").text(), /\+0003 is not on the unit until Save succeeds/);
    assert.equal($("#nome").val(), "USER1_B");
    assert.equal(window.localStorage.getItem("currentUserNumber"), "+0003");
    assert.deepEqual(plain(window.TR850.tr850.utenti.map((u) => u.numero)), ["+0004"]);

    page.answer = completion;
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent().slice(3), ["NUOVO 1234 +0003 USER1_B 2 1 AI1 DI1,2", "SQUILLO 1234 1 +0003 1", "RING 1234 +0003 OFF", "DEVCONF $$$$"]);
    assert.equal($("#pageError").css("display"), "none");
    assert.deepEqual(plain(window.TR850.tr850.utenti.map((u) => `${u.numero} ${u.nome}`)), ["+0004 ADMIN", "+0003 USER1_B"]);
});

test("user page: a save that fails after the addition replaces the added number next time", async () => {
    const page = await openPage("user.html", { storage: { currentUserNumber: "+0003" } });
    const { $, window } = page;
    $("#numero").val("+0008");
    page.answer = (command, page) => (command.startsWith("SQUILLO") ? null : completion(command, page));
    $("#saveUtente").click();
    await page.idle();
    assert.equal(window.localStorage.getItem("currentUserNumber"), "+0008");
    assert.doesNotMatch($("#pageError").text(), /not on the unit/);

    page.answer = completion;
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent().slice(4), ["CANCELLA 1234 +0008", "NUOVO 1234 +0008 USER1 2 1 AI1 DI1,2", "SQUILLO 1234 1 +0008 1", "RING 1234 +0008 OFF", "DEVCONF $$$$"]);
    assert.deepEqual(plain(window.TR850.tr850.utenti.map((u) => u.numero)), ["+0004", "+0008"]);
});

test("user page: a unit that deleted the user and refused the addition shows as such after the check", async () => {
    const page = await openPage("user.html", { storage: { currentUserNumber: "+0003" } });
    const { $, window } = page;
    $("#allarmi").val("3");
    page.answer = (command, p) => {
        if (command.startsWith("NUOVO")) {
            return "\nPARAMETRI ERRATI\n";
        }
        if (command.startsWith("DEVCONF")) {
            const T = p.window.TR850;
            return dumpOf({ ...T.tr850, utenti: T.tr850.utenti.filter((u) => u.numero !== "+0003") }, T);
        }
        return completion(command, p);
    };
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["CANCELLA 1234 +0003", "NUOVO 1234 +0003 USER1 2 3 AI1 DI1,2", "SQUILLO 1234 1 +0003 1",
        "RING 1234 +0003 OFF", "DEVCONF $$$$"]);
    assert.match($("#pageError").text(), /^The unit did not take: User \+0003\..* The user \+0003 is not on the unit until Save succeeds\.$/);
    assert.deepEqual(plain(window.TR850.tr850.utenti.map((u) => u.numero)), ["+0004"]);
    assert.equal(window.localStorage.getItem("currentUserNumber"), "+0003");

    page.answer = completion;
    $("#saveUtente").click();
    await page.idle();
    assert.deepEqual(page.sent().slice(5), ["NUOVO 1234 +0003 USER1 2 3 AI1 DI1,2", "SQUILLO 1234 1 +0003 1", "RING 1234 +0003 OFF", "DEVCONF $$$$"]);
    assert.equal($("#pageError").css("display"), "none");
});

"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { openPage, completion, FULL_MODEL } = require("./fixtures/pages");

const INPUTS = ["ai4", "ai3", "ai2", "ai1"];
const MODIFY_7 = { currentExpansionType: "10", currentExpansionSlaveID: "7" };

test("expansions list: one row per module, texts as text, keys reset at load", async () => {
    const hostile = "<b>12</b>";
    const m = JSON.parse(JSON.stringify(FULL_MODEL));
    m.espansioni.push({ tipo: "11", indirizzo: hostile });
    const page = await openPage("expansions.html", { model: m, storage: MODIFY_7 });
    const { $, window } = page;
    const rows = Array.from($("#tableEspansioni tr"), (tr) => [tr.id, tr.getAttribute("data-slave-id"), tr.getAttribute("data-type"),
        tr.style.cursor, ...Array.from(tr.children, (td) => td.textContent)]);
    assert.deepEqual(rows, [
        ["esp2", "2", "1", "default", "16 digital input", "2"],
        ["esp7", "7", "10", "pointer", "4 analog inputs black", "7"],
        [`esp${hostile}`, hostile, "11", "default", "11", hostile],
    ]);
    assert.equal($("#tableEspansioni b").length, 0);
    assert.equal(window.localStorage.getItem("currentExpansionType"), "0");
    assert.equal(window.localStorage.getItem("currentExpansionSlaveID"), "0");

    $("#esp2 td:first").click();
    assert.equal(window.localStorage.getItem("currentExpansionType"), "0", "a type-1 row opens nothing");
});

test("add page: the type list and add mode", async () => {
    const { $ } = await openPage("add_expansion.html", { storage: { currentExpansionType: "0", currentExpansionSlaveID: "0" } });
    assert.deepEqual(Array.from($("#espansione_tipo option"), (o) => o.value), ["1", "7", "8", "10", "9"]);
    assert.equal($("#espansione_tipo option[value=7]").text(), "6 digital inputs and 6 digital outputs");
    assert.equal($("#analogInputConfiguration").css("display"), "none");
    $("#espansione_tipo").val("10").change();
    assert.equal($("#analogInputConfiguration").css("display"), "block");
    assert.equal($("#espansione_indirizzo").prop("readonly"), false);
    assert.equal($(".h3-top span").attr("data-i18n"), "add_expansion");
});

// The four lists, ai4 first, and the byte they make.
const BYTES = [
    [["00", "00", "00", "00"], "00"],
    [["00", "00", "00", "01"], "01"],
    [["10", "00", "00", "00"], "80"],
    [["10", "01", "00", "01"], "91"],
];

test("add page: a type-10 module is added with the byte of its four lists, then the unit is read", async () => {
    for (const [values, hex] of BYTES) {
        const page = await openPage("add_expansion.html");
        const { $ } = page;
        $("#espansione_tipo").val("10").change();
        $("#espansione_indirizzo").val("12");
        INPUTS.forEach((id, i) => $(`#${id}`).val(values[i]));
        $("#addExpansion").click();
        await page.idle();
        assert.deepEqual(page.sent(), ["ESPADD 1234 10 12", `KM740SETCFG 1234 12 ${hex}`, "DEVCONF $$$$", "KM740REQCFG 1234 12", "KM740GETCFG 1234"],
            `${values.join()}: no dump holds the byte, the module is asked for it`);
        assert.notEqual(page.$("#command_sent_ok").css("display"), "none");
    }
});

// A unit that refuses the module's commands (a wrong password): the byte read back is not the
// one written, or there is none.
const KM740_REFUSED = [
    ["a wrong password", "\r\nPASSWORD ERRATA\r\n"],
    ["another byte", "CMD:KM740GETCFG 1234\nKM740 CFG: 00\n"],
];

test("add page: a KM740 byte the unit does not hold afterwards is not taken", async () => {
    for (const [name, text] of KM740_REFUSED) {
        const page = await openPage("add_expansion.html", {
            storage: MODIFY_7,
            answer: (command, p) => (command.startsWith("KM740") && p.sent().some((c) => c.startsWith("KM740SETCFG")) ? text : completion(command, p)),
        });
        const { $ } = page;
        await page.idle();
        $("#ai4").val("10");
        $("#addExpansion").click();
        await page.idle();
        assert.deepEqual(page.sent().slice(2, 4), ["KM740SETCFG 1234 7 80", "DEVCONF $$$$"], name);
        assert.equal($("#pageError").text().split(".")[0], "The unit did not take: 4 analog inputs black (7) · Analog inputs configuration", name);
    }
});

// The reply to KM740GETCFG, and the lists it leaves (ai4 first; null: no valid choice).
const READS = [
    ["CMD:KM740GETCFG 1234\nKM740 CFG: 91\n COMANDO [KM740GETCFG] ESEGUITO\n", ["10", "01", "00", "01"]],
    ["CMD:KM740GETCFG 1234\nKM740 CFG: a\n", ["00", "00", "10", "10"]],
    ["CMD:KM740GETCFG 1234\nNO MODULE\n", ["00", "00", "00", "00"]],
    ["CMD:KM740GETCFG 1234\nKM740 CFG: F1\n", [null, null, "00", "01"]],
];

test("add page: modify mode reads the module's byte into the four lists", async () => {
    for (const [text, values] of READS) {
        const page = await openPage("add_expansion.html", {
            storage: MODIFY_7,
            answer: (command, page) => (command.startsWith("KM740GETCFG") ? text : completion(command, page)),
        });
        const { $ } = page;
        INPUTS.forEach((id) => $(`#${id}`).val("01"));
        await page.idle();
        assert.deepEqual(page.sent(), ["KM740REQCFG 1234 7", "KM740GETCFG 1234"]);
        assert.deepEqual(INPUTS.map((id) => $(`#${id}`).val()), values, text);
        assert.equal($(".h3-top span").text(), "Modify expansion");
        assert.equal($("#espansione_tipo").css("display"), "none");
        assert.equal($("#espansione_tipo_fake").val(), "4 analog inputs black");
        assert.equal($("#espansione_indirizzo").val(), "7");
        assert.equal($("#espansione_indirizzo").prop("readonly"), true);
    }
});

test("add page: a module saved with the byte it reported sends nothing; a changed or unreported byte is written", async () => {
    // The module keeps the byte it is given, as the read-back of the save finds it.
    let byte = "91";
    const page = await openPage("add_expansion.html", {
        storage: MODIFY_7,
        answer: (command, page) => {
            if (command.startsWith("KM740SETCFG")) {
                byte = command.split(" ")[3];
            }
            return command.startsWith("KM740GETCFG") ? `KM740 CFG: ${byte}\n` : completion(command, page);
        },
    });
    const { $ } = page;
    await page.idle();
    $("#addExpansion").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["KM740REQCFG 1234 7", "KM740GETCFG 1234"]);
    $("#ai1").val("00");
    $("#addExpansion").click();
    await page.idle();
    assert.deepEqual(page.sent().slice(2), ["KM740SETCFG 1234 7 90", "DEVCONF $$$$", "KM740REQCFG 1234 7", "KM740GETCFG 1234"]);
    const sent = page.sent().length;
    $("#addExpansion").click();
    await page.idle();
    assert.equal(page.sent().length, sent, "the byte written is the module's now");

    const unknown = await openPage("add_expansion.html", {
        storage: MODIFY_7,
        answer: (command, page) => (command.startsWith("KM740GETCFG") ? "NO MODULE\n" : completion(command, page)),
    });
    await unknown.idle();
    unknown.$("#addExpansion").click();
    await unknown.idle();
    assert.deepEqual(unknown.sent().slice(2, 4), ["KM740SETCFG 1234 7 00", "DEVCONF $$$$"], "a byte the module did not report is written");
    assert.match(unknown.$("#pageError").text(), /^The unit did not take: 4 analog inputs black \(7\) · Analog inputs configuration\./, "a byte the module does not report back is not taken");
});

test("add page: a failed KM740REQCFG asks nothing more and leaves the lists", async () => {
    const page = await openPage("add_expansion.html", {
        storage: MODIFY_7,
        answer: (command, page) => (command.startsWith("KM740REQCFG") ? null : completion(command, page)),
    });
    await page.idle();
    assert.deepEqual(page.sent(), ["KM740REQCFG 1234 7"]);
    assert.deepEqual(INPUTS.map((id) => page.$(`#${id}`).val()), ["00", "00", "00", "00"]);
});

test("add page: nothing is sent without an address, with a pasted one, or with a list without a choice", async () => {
    const cases = [
        { storage: {}, address: "", message: null, focus: "espansione_indirizzo" },
        { storage: {}, address: "1 2", message: "Modbus address" },
        { storage: MODIFY_7, reply: "KM740 CFG: FF", message: "Analog input 4" },
    ];
    for (const c of cases) {
        const page = await openPage("add_expansion.html", {
            storage: c.storage,
            answer: (command, page) => (command.startsWith("KM740GETCFG") ? `${c.reply}\n` : completion(command, page)),
        });
        const { $, window } = page;
        await page.idle();
        const before = page.sent().length;
        if (c.address !== undefined) {
            $("#espansione_indirizzo").val(c.address);
        }
        $("#addExpansion").click();
        await page.idle();
        assert.deepEqual(page.sent().slice(before), [], JSON.stringify(c));
        if (c.message === null) {
            assert.equal(window.document.activeElement.id, c.focus);
        } else {
            assert.match($("#pageError").text(), new RegExp(`"${c.message}"`));
        }
    }
});

// A new module's address: a Modbus slave's (1 to 247), not one another module of the unit
// uses (FULL_MODEL has modules at 2 and 7).
const ADDRESSES = [
    ["0", "The Modbus address 0 is not one from 1 to 247."],
    ["248", "The Modbus address 248 is not one from 1 to 247."],
    ["999", "The Modbus address 999 is not one from 1 to 247."],
    ["7", "The Modbus address 7 is already used by the expansion 4 analog inputs black (7)."],
    ["007", "The Modbus address 007 is already used by the expansion 4 analog inputs black (7)."],
];

for (const [address, message] of ADDRESSES) {
    test(`add page: the address ${address} is refused with a message`, async () => {
        const page = await openPage("add_expansion.html");
        const { $, window } = page;
        $("#espansione_tipo").val("1").change();
        $("#espansione_indirizzo").val(address);
        $("#addExpansion").click();
        await page.idle();
        assert.deepEqual(page.sent(), []);
        assert.equal($("#pageError").text(), message);
        assert.equal(window.document.activeElement.id, "espansione_indirizzo");
    });
}

test("add page: the addresses 1 and 247 are taken", async () => {
    for (const address of ["1", "247"]) {
        const page = await openPage("add_expansion.html");
        page.$("#espansione_tipo").val("1").change();
        page.$("#espansione_indirizzo").val(address);
        page.$("#addExpansion").click();
        await page.idle();
        assert.deepEqual(page.sent(), [`ESPADD 1234 1 ${address}`, "DEVCONF $$$$"]);
    }
});

test("add page: after a save the page is in modify mode; a second save of a type-10 module writes its byte again", async () => {
    const page = await openPage("add_expansion.html");
    const { $ } = page;
    $("#espansione_tipo").val("10").change();
    $("#espansione_indirizzo").val("12");
    $("#addExpansion").click();
    await page.idle();
    assert.equal($("#espansione_indirizzo").prop("readonly"), true);
    assert.equal($(".h3-top span").attr("data-i18n"), "modify_expansion");
    $("#ai1").val("10");
    $("#addExpansion").click();
    await page.idle();
    assert.deepEqual(page.sent().slice(5), ["KM740SETCFG 1234 12 02", "DEVCONF $$$$", "KM740REQCFG 1234 12", "KM740GETCFG 1234"]);
});

test("add page: a save whose check fails after ESPADD goes on with the module the unit took", async () => {
    const page = await openPage("add_expansion.html", {
        answer: (command, p) => (command.startsWith("DEVCONF") ? null : completion(command, p)),
    });
    const { $ } = page;
    $("#espansione_tipo").val("7").change();
    $("#espansione_indirizzo").val("21");
    $("#addExpansion").click();
    await page.idle();
    assert.deepEqual(page.sent(), ["ESPADD 1234 7 21", "DEVCONF $$$$"]);
    assert.match($("#pageError").text(), /could not be read back to check the save: Wait read response timeout/);
    assert.equal($("#espansione_indirizzo").prop("readonly"), true);
    assert.equal($("#addExpansion").css("display"), "none", "a type-7 module is saved once");
});

"use strict";

// The frame's protection of edits the unit does not hold, its keys, the saves that wait for a
// model, and the outcome bar, on the general and user pages with fake native objects.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, settle } = require("./harness");
const { FULL_BODY, FULL_MODEL, reply } = require("./fixtures/tr850");

const CONF = JSON.stringify({ speed: "Baud9600", parity: "NoParity", dataBits: "Data8", stopBits: "OneStop", portName: "/dev/ttyS1", isUSB: false });
const DONE = "\r\n COMANDO [X] ESEGUITO\r\n";

async function page({ model = FULL_MODEL, name = "general_basic.html" } = {}) {
    const storage = { serialPortConf: CONF };
    if (model !== null) {
        storage.tr850 = JSON.stringify(model);
    }
    const loaded = await loadPage({ page: name, storage });
    const { $, window } = loaded;
    return {
        ...loaded,
        U: window.UnsavedWork,
        shown: (selector) => $(selector).length > 0 && $(selector).css("display") !== "none",
        visible: (selector) => $(selector).length > 0 && $(selector).css("visibility") !== "hidden",
        edit: (selector, value) => $(selector).val(value).trigger("input"),
        key: (which, extra = {}) => {
            const event = window.jQuery.Event("keydown", { which, keyCode: which, ...extra });
            $(window.document).trigger(event);
            return event;
        },
    };
}

test("an edit marks the form and the heading; Revert puts the unit's values back", async () => {
    const { $, U, edit, visible } = await page();
    assert.equal(U.any(), false);
    assert.ok(!visible("#formBasic .revertForm"), "Revert keeps its room while hidden");
    edit("#nome", "CASA_9");
    assert.ok($("#formBasic").hasClass("unsavedForm"));
    assert.equal($("#unsavedMarker").text(), "Unsaved changes");
    assert.ok(visible("#formBasic .revertForm"));
    assert.deepEqual(Array.from(U.changedFields($("#formBasic")[0]), (f) => f.id), ["nome"]);
    $("#formBasic .revertForm").trigger("click");
    assert.equal($("#nome").val(), FULL_MODEL.nome);
    assert.equal(U.any(), false);
    assert.equal($("#unsavedMarker").length, 0);
    // Typing the unit's value back is no edit either.
    edit("#nome", "X");
    edit("#nome", FULL_MODEL.nome);
    assert.equal(U.any(), false);
});

test("a reading that refills the form takes its values as the saved state", async () => {
    const { $, U, edit, serial, window } = await page();
    edit("#nome", "CASA_9");
    window.SL._connected.notify();
    serial.response.emit(reply(FULL_BODY));
    await settle(window);
    assert.equal($("#nome").val(), FULL_MODEL.nome);
    assert.equal(U.any(), false);
});

test("a save the unit took becomes the saved state; one it refused keeps the edits marked", async () => {
    const { $, U, edit, serial, window } = await page();
    edit("#nome", "NEW_NAME");
    $("#saveBasic")[0].click();
    serial.response.emit(DONE);
    serial.response.emit(reply([FULL_BODY[0].replace("TESTUNIT", "NEW_NAME"), ...FULL_BODY.slice(1)]));
    await settle(window);
    assert.equal($("#nome").val(), "NEW_NAME");
    assert.equal(U.any(), false, "taken");

    edit("#nome", "OTHER");
    $("#saveBasic")[0].click();
    serial.timeout.emit("Wait read response timeout");
    await settle(window);
    assert.equal($("#nome").val(), "OTHER");
    assert.equal(U.any(), true, "not taken");
});

const ANSWERS = [
    { answer: "#unsavedStay", proceeds: false, nome: "CASA_9" },
    { answer: "#unsavedDiscard", proceeds: true, nome: FULL_MODEL.nome },
];

for (const { answer, proceeds, nome } of ANSWERS) {
    test(`leaving with edits asks first; ${answer} ${proceeds ? "goes on without them" : "stays with them"}`, async () => {
        const { $, U, edit, shown } = await page();
        let went = 0;
        U.ask("leave", () => went++);
        assert.equal(went, 1, "nothing to ask about: it goes on at once");
        edit("#nome", "CASA_9");
        U.ask("leave", () => went++);
        assert.ok(shown("#unsavedModal"));
        assert.equal($("#unsavedFields").text(), "Name");
        assert.ok(shown("#unsavedSave"));
        $(answer).trigger("click");
        assert.equal(went, proceeds ? 2 : 1);
        assert.equal($("#nome").val(), nome);
    });
}

test("Save in the question goes on only once the unit took the edits", async () => {
    const { $, U, edit, serial, window } = await page();
    let went = 0;
    edit("#nome", "NEW_NAME");
    U.ask("leave", () => went++);
    $("#unsavedSave").trigger("click");
    assert.deepEqual(serial.sent().slice(-1), ["NOME **** NEW_NAME".replace("****", window.TR850.password)]);
    assert.equal(went, 0, "not before the unit answered");
    serial.response.emit(DONE);
    serial.response.emit(reply([FULL_BODY[0].replace("TESTUNIT", "NEW_NAME"), ...FULL_BODY.slice(1)]));
    await settle(window);
    assert.equal(went, 1);

    // A field the page refuses: nothing goes out and the page stays.
    edit("#numero", "not a number");
    const before = serial.sent().length;
    U.ask("leave", () => went++);
    $("#unsavedSave").trigger("click");
    assert.equal(serial.sent().length, before);
    assert.equal(went, 1);
});

test("a link to another page with edits is followed only once the question is answered", async () => {
    const { $, edit, shown, window } = await page();
    edit("#nome", "CASA_9");
    const link = $("#menu a[href='users.html']")[0];
    const event = new window.MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(event);
    assert.ok(event.defaultPrevented);
    assert.ok(shown("#unsavedModal"));
    assert.equal($("#unsavedQuestion").attr("data-i18n"), "unsaved_question_leave");
});

test("a reading asks only about forms that a reading would refill", async () => {
    const { $, U, edit } = await page({ name: "user.html" });
    edit("#nome", "ANNA");
    assert.equal(U.any("leave"), true);
    assert.equal(U.any("read"), false, "the user page keeps what was typed over a reading");
    assert.equal(U.any("pluggedin"), false);
    assert.equal($("#formUtente").attr("data-read"), "keeps");
});

test("the question after a unit was plugged in offers no save", async () => {
    const { U, edit, shown } = await page();
    edit("#nome", "CASA_9");
    U.ask("pluggedin", () => {});
    assert.ok(shown("#unsavedModal"));
    assert.ok(!shown("#unsavedSave"));
});

test("Ctrl+S saves the page's form, F5 reads the unit, neither while a dialog shows", async () => {
    const { key, edit, serial, window, $ } = await page();
    edit("#nome", "NEW_NAME");
    const save = key(83, { ctrlKey: true });
    assert.ok(save.isDefaultPrevented());
    assert.deepEqual(serial.sent().slice(-1), [`NOME ${window.TR850.password} NEW_NAME`]);
    serial.response.emit(DONE);
    serial.response.emit(reply([FULL_BODY[0].replace("TESTUNIT", "NEW_NAME"), ...FULL_BODY.slice(1)]));
    await settle(window);
    const before = serial.sent().length;
    key(116);
    assert.deepEqual(serial.sent().slice(before), ["DEVCONF $$$$"]);
    serial.response.emit(reply(FULL_BODY));
    await settle(window);

    window.UnsavedWork.ask("leave", () => {});
    edit("#nome", "X");
    window.UnsavedWork.ask("leave", () => {});
    $("#unsavedModal").addClass("in");
    const count = serial.sent().length;
    key(83, { ctrlKey: true });
    key(116);
    assert.equal(serial.sent().length, count);
});

test("Tab stays inside an open dialog", async () => {
    const { $, U, edit, key, window } = await page();
    edit("#nome", "CASA_9");
    U.ask("leave", () => {});
    const dialog = $("#unsavedModal").addClass("in");
    const buttons = dialog.find(".modal-footer button").filter((i, b) => $(b).css("display") !== "none");
    buttons.last()[0].focus();
    const forward = key(9);
    assert.ok(forward.isDefaultPrevented());
    assert.equal(window.document.activeElement, buttons.first()[0]);
    const back = key(9, { shiftKey: true });
    assert.ok(back.isDefaultPrevented());
    assert.equal(window.document.activeElement, buttons.last()[0]);
});

test("without a model the saves wait, with the reason and a button that reads the unit", async () => {
    const { $, serial, window } = await page({ model: null });
    assert.ok($("#saveBasic").prop("disabled"));
    assert.equal($("#saveBasic").siblings(".modelNeededNote").text(), "Read the unit first");
    assert.equal($("#modelNotice span").text(), "The unit's configuration is not read yet: nothing on this page can be saved before.");
    $("#modelNeededRead").trigger("click");
    assert.deepEqual(serial.sent(), ["DEVCONF $$$$"]);
    serial.response.emit(reply(FULL_BODY));
    await settle(window);
    assert.ok(!$("#saveBasic").prop("disabled"));
    assert.equal($(".modelNeededNote").length, 0);
    assert.equal($("#modelNotice").length, 0);
});

test("the outcome bar: a success goes by itself, a failure stays, a standing notice comes back", async () => {
    const { $, window, shown } = await page();
    const Alerts = window.Alerts;
    Alerts.successShownMs = 20;
    Alerts.showAlert($("#command_sent_error"));
    await settle(window, 40);
    assert.ok(shown("#command_sent_error"), "a failure stays until closed");
    Alerts.showAlert($("#command_sent_ok"));
    assert.ok(!shown("#command_sent_error"), "one outcome at a time");
    await settle(window, 40);
    assert.ok(!shown("#command_sent_ok"), "a success goes by itself");

    const notice = $("<div class='alert pageAlertKept' id='standing'><button type='button' class='close'>×</button></div>")
        .data("standing", true).appendTo(Alerts._alertArea());
    Alerts.showAlert(notice);
    Alerts.showAlert($("#command_sent_ok"));
    assert.ok(!shown("#standing"));
    await settle(window, 40);
    assert.ok(shown("#standing"), "back once the outcome went");
    notice.find(".close").trigger("click");
    assert.ok(!shown("#standing"));
    Alerts.showAlert($("#command_sent_ok"));
    await settle(window, 40);
    assert.ok(!shown("#standing"), "closed, it stays away");
});

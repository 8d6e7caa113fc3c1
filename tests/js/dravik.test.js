"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { loadPage, pageScripts } = require("./harness");

const SCRIPTS = pageScripts("general_basic.html", "js/dravik.js");

function page(body, options = {}) {
    const html = `<!DOCTYPE html><html><body>
        <div class="navbar navbar-fixed-top"><div class="navbar-inner"></div></div>
        <div id="mainContent"></div>${body}<div id="footer"></div></body></html>`;
    return loadPage({ html, scripts: SCRIPTS, ...options });
}

const HEX_TO_BIN = [
    ["0", "00000000"],
    [0, "00000000"],
    ["1a", "00011010"],
    ["1A", "00011010"],
    ["ff", "11111111"],
    ["1FF", "111111111"],
    ["00ff", "11111111"],
];

const BIN_TO_HEX = [
    ["0000", "0"],
    ["00011010", "1a"],
    ["11111111", "ff"],
    ["111111111", "1ff"],
    ["1", "1"],
];

test("hex2bin and bin2hex convert as the expansion byte needs", async () => {
    const { window } = await page("");
    for (const [input, expected] of HEX_TO_BIN) {
        assert.equal(window.hex2bin(input), expected, `hex2bin(${JSON.stringify(input)})`);
    }
    for (const [input, expected] of BIN_TO_HEX) {
        assert.equal(window.bin2hex(input), expected, `bin2hex(${JSON.stringify(input)})`);
    }
});

test("hex2bin and bin2hex refuse what is not a number of their base", async () => {
    const { window } = await page("");
    for (const [fn, input] of [["hex2bin", "1g"], ["hex2bin", ""], ["bin2hex", "102"], ["bin2hex", ""], ["bin2hex", undefined]]) {
        assert.throws(() => window[fn](input), /is not a (binary|hexadecimal) number/, `${fn}(${JSON.stringify(input)})`);
    }
});

const PLATFORMS = [
    ["MacIntel", "OS_MAC", 0],
    ["Linux x86_64", "OS_LINUX", 1],
    ["Win32", "OS_OTHER", -1],
];

for (const [platform, name, value] of PLATFORMS) {
    test(`getOS on ${platform} is ${name}`, async () => {
        const { window } = await page("", { platform });
        assert.equal(window.getOS(), window[name]);
        assert.equal(window[name], value);
    });
}

const SWITCH_VALUES = [
    ["on", true], ["On", true], ["ON", true], [1, true], ["1", true],
    ["0", false], ["", false], ["OFF", false], [undefined, false], [0, false], ["yes", false],
];

const SWITCH_MARKUP = `<label class="checkbox"><input type="checkbox" id="allarmi" value="1"></label>
    <input type="text" id="period" value="old">`;

for (const [value, on] of SWITCH_VALUES) {
    test(`setCheckbox with ${JSON.stringify(value)} turns the switch ${on ? "on" : "off"}`, async () => {
        const { window, $ } = await page(SWITCH_MARKUP, { platform: "Win32" });
        window.setCheckbox("allarmi", value, "period", "30");
        assert.equal($("#allarmi").prop("checked"), on);
        assert.equal(window.getCheckboxVal("allarmi"), on ? "1" : "0");
        assert.equal($("#period").val(), on ? "30" : "");
        assert.equal($("#period").css("display") === "none", !on);
    });

    test(`setCheckbox on macOS with ${JSON.stringify(value)} picks ${on ? "enable" : "disable"}`, async () => {
        const { window, $ } = await page(SWITCH_MARKUP, { platform: "MacIntel" });
        window.checkboxToSelect("allarmi");
        window.setCheckbox("allarmi", value);
        assert.equal(window.getCheckboxVal("allarmi"), on ? "1" : "0");
        assert.equal($("#period").val(), "old", "no companion given, none touched");
    });
}

test("checkboxToSelect replaces the box by a translated disable/enable list", async () => {
    const { window, $ } = await page(SWITCH_MARKUP, { platform: "MacIntel" });
    window.checkboxToSelect("allarmi");
    const select = $("#allarmi");
    assert.equal(select.prop("tagName"), "SELECT");
    assert.deepEqual(Array.from(select.children(), (o) => [o.value, o.className, o.textContent]), [
        ["0", "disable", "Disable"],
        ["1", "enable", "Enable"],
    ]);
    assert.equal(select.val(), "0");
    assert.ok(select.closest("label").hasClass("checkbox_mac"));
    assert.ok(!select.closest("label").hasClass("checkbox"));
});

const PHONE = "^[\\+0-9]+$";
const NAME = "^[a-zA-Z0-9_]+$";
const TWO_DIGITS = "^\\d{1,2}$";
// The text and its selection as [start, end]; a caret is an empty selection.
const KEYS = [
    { pattern: PHONE, text: "", at: [0, 0], key: "a", accepted: false },
    { pattern: PHONE, text: "", at: [0, 0], key: "+", accepted: true },
    { pattern: PHONE, text: "+39", at: [3, 3], key: "3", accepted: true },
    { pattern: NAME, text: "unit", at: [4, 4], key: "_", accepted: true },
    { pattern: NAME, text: "unit", at: [4, 4], key: " ", accepted: false },
    { pattern: TWO_DIGITS, text: "12", at: [2, 2], key: "3", accepted: false },
    // the selection is replaced: at the start, in the middle, the whole text
    { pattern: TWO_DIGITS, text: "12", at: [0, 2], key: "3", accepted: true },
    { pattern: TWO_DIGITS, text: "12", at: [0, 1], key: "3", accepted: true },
    { pattern: TWO_DIGITS, text: "123", at: [1, 2], key: "4", accepted: false },
    { pattern: TWO_DIGITS, text: "12", at: [1, 2], key: "a", accepted: false },
    // the character goes at the caret, not at the end
    { pattern: "^[0-9]+[a-z]*$", text: "12ab", at: [2, 2], key: "3", accepted: true },
    { pattern: "^[0-9]+[a-z]*$", text: "12ab", at: [4, 4], key: "3", accepted: false },
    { pattern: PHONE, text: "39", at: [0, 0], key: "+", accepted: true },
    // a text that already fails its pattern takes a character only in place of what fails
    { pattern: PHONE, text: "a", at: [1, 1], key: "1", accepted: false },
    { pattern: PHONE, text: "a", at: [0, 1], key: "1", accepted: true },
];

for (const { pattern, text, at, key, accepted } of KEYS) {
    test(`key ${JSON.stringify(key)} over ${JSON.stringify(text)} [${at}] with ${pattern} is ${accepted ? "accepted" : "refused"}`, async () => {
        const markup = `<input type="text" id="field" data-filter="${pattern.replace(/"/g, "&quot;")}">`;
        const { window, $ } = await page(markup);
        $("#field").val(text);
        $("#field")[0].setSelectionRange(at[0], at[1]);
        const event = window.jQuery.Event("keypress", { which: key.charCodeAt(0), keyCode: key.charCodeAt(0) });
        $("#field").trigger(event);
        assert.equal(!event.isDefaultPrevented(), accepted);
    });
}

test("the text a field would hold: the selection replaced, line breaks dropped, within maxlength", async () => {
    const { window } = await page("");
    const after = window.Dravik.textAfterInsert;
    assert.equal(after("3600", 0, 4, "1800", null), "1800");
    assert.equal(after("3600", 2, 2, "5", null), "36500");
    assert.equal(after("abc", 1, 2, "", null), "ac");
    assert.equal(after("+39", 3, 3, "333\r\n444", null), "+39333444");
    assert.equal(after("12345", 0, 0, "678", 6), "612345");
    assert.equal(after("12345", 1, 4, "abcdef", 6), "1abcd5");
    assert.equal(after("123456", 6, 6, "7", 6), "123456");
    assert.equal(after("MY", 2, 2, "\nHOME", null, " "), "MY HOME");
});

function pasteEvent(window, text) {
    const event = new window.Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: { getData: (type) => (type === "text/plain" ? text : "") } });
    return event;
}

for (const { text, at, pasted, accepted } of [
    { text: "3600", at: [0, 4], pasted: "1800", accepted: true },
    { text: "3600", at: [4, 4], pasted: "1800", accepted: false },
    { text: "36", at: [2, 2], pasted: "00", accepted: true },
    { text: "3600", at: [0, 4], pasted: "18 00", accepted: false },
    { text: "", at: [0, 0], pasted: "99999", accepted: false },
    // Taken only when good both with the break dropped and with it as a space.
    { text: "", at: [0, 0], pasted: "12\n34", accepted: false },
]) {
    test(`pasting ${JSON.stringify(pasted)} over ${JSON.stringify(text)} [${at}] is ${accepted ? "taken" : "refused"}`, async () => {
        const period = "^(\\d{1,3}|[1-5]\\d{3}|6[0-4]\\d{2}|65[0-4]\\d{1}|655[0-3])$";
        const { window, $ } = await page(`<input type="text" id="field" maxlength="10" data-filter="${period}">`);
        const field = $("#field").val(text)[0];
        field.setSelectionRange(at[0], at[1]);
        const event = pasteEvent(window, pasted);
        field.dispatchEvent(event);
        assert.equal(!event.defaultPrevented, accepted);
        assert.equal($(".keyRefused").length, accepted ? 0 : 1);
    });
}

test("a dropped or unreadable pasted text that the pattern refuses goes back, and the field says so", async () => {
    const { window, $ } = await page(`<input type="text" id="field" data-filter="^[0-9]+$">`);
    const field = $("#field").val("12")[0];
    const land = (cause, text) => {
        field.dispatchEvent(cause);
        field.value = text;
        field.dispatchEvent(new window.Event("input", { bubbles: true }));
    };
    land(new window.Event("drop", { bubbles: true, cancelable: true }), "1ab2");
    assert.equal(field.value, "12");
    assert.equal($("#field + .keyRefused").text(), 'Not taken here: "1ab2"');
    land(new window.Event("drop", { bubbles: true, cancelable: true }), "1342");
    assert.equal(field.value, "1342");
    land(pasteEvent(window, ""), "13x42");
    assert.equal(field.value, "1342");
    field.value = "typed 1";
    field.dispatchEvent(new window.Event("input", { bubbles: true }));
    assert.equal(field.value, "typed 1", "typing is judged key by key, not after the fact");
});

test("a refused character is said beside its field until the field takes the next one", async () => {
    const { window, $ } = await page(`<input type="text" id="field" data-filter="^[0-9]+$">`);
    const press = (key) => {
        const event = window.jQuery.Event("keypress", { which: key.charCodeAt(0) });
        $("#field").trigger(event);
        return event.isDefaultPrevented();
    };
    assert.ok(press("."));
    assert.equal($("#field + .keyRefused").text(), 'Not taken here: "."');
    assert.ok(press("x"));
    assert.equal($(".keyRefused").length, 1);
    assert.equal($("#field + .keyRefused").text(), 'Not taken here: "x"');
    assert.ok(!press("5"));
    assert.equal($(".keyRefused").length, 0);
    assert.ok(press("x"));
    assert.ok(!press("\r"), "Enter goes on to submit the form");
    assert.equal($(".keyRefused").length, 0, "and takes the note away");
});

test("a filtered field lets keys without a character through", async () => {
    const { window, $ } = await page(`<input type="text" id="field" data-filter="^[0-9]+$">`);
    for (const which of [0, 8]) {
        const event = window.jQuery.Event("keypress", { which });
        $("#field").trigger(event);
        assert.ok(!event.isDefaultPrevented(), `which ${which}`);
    }
});

test("a filter that is no valid pattern is reported and leaves the field unfiltered", async () => {
    const { window, $, errors } = await page(`<input type="text" id="field" data-filter="[">`);
    const event = window.jQuery.Event("keypress", { which: 65 });
    $("#field").trigger(event);
    assert.ok(!event.isDefaultPrevented());
    assert.ok(errors.some((e) => String(e).includes("Key filter of field field")));
});

function picker(limit) {
    const limitAttribute = limit === undefined ? "" : ` data-limit="${limit}"`;
    return `<div class="wrap" style="width: 600px">
        <div class="multiBoxHeader"><span>Available</span><span>Selected</span></div>
        <div class="multiBoxBody">
            <select id="left" multiple>
                <option value="AI1">AI1</option><option value="AI2">AI2</option>
                <option value="DI1">DI1</option><option value="DO1">DO1</option>
            </select>
            <div><a href="#" id="toRight">&gt;</a><br><a href="#" id="toLeft">&lt;</a></div>
            <select id="right" multiple${limitAttribute}><option value="DO4">DO4</option></select>
        </div>
        <form action="#"><input type="submit" id="save" value="Save"></form>
    </div>`;
}

const MOVES = [
    { limit: undefined, selected: ["AI1", "AI2", "DI1"], right: ["DO4", "AI1", "AI2", "DI1"] },
    { limit: 2, selected: ["AI1", "AI2", "DI1"], right: ["DO4", "AI1"] },
    { limit: 4, selected: ["AI1", "AI2", "DI1"], right: ["DO4", "AI1", "AI2", "DI1"] },
    { limit: 1, selected: ["AI1"], right: ["DO4"] },
    { limit: 0, selected: ["AI1"], right: ["DO4"] },
];

for (const { limit, selected, right } of MOVES) {
    for (const how of ["button", "dblclick"]) {
        test(`picker with limit ${limit} moves ${selected.join(",")} by ${how}`, async () => {
            const { $ } = await page(picker(limit));
            $("#left option").each((i, o) => {
                o.selected = selected.includes(o.value);
            });
            if (how === "button") {
                $("#toRight").trigger("click");
            } else {
                $("#left").trigger("dblclick");
            }
            assert.deepEqual(Array.from($("#right option"), (o) => o.value), right);
            const left = ["AI1", "AI2", "DI1", "DO1"].filter((v) => !right.includes(v));
            assert.deepEqual(Array.from($("#left option"), (o) => o.value), left);
        });
    }
}

test("picker moves back to the left list", async () => {
    const { $ } = await page(picker(2));
    $("#right option").prop("selected", true);
    $("#toLeft").trigger("click");
    assert.deepEqual(Array.from($("#left option"), (o) => o.value), ["AI1", "AI2", "DI1", "DO1", "DO4"]);
    assert.equal($("#right option").length, 0);
});

test("every option of the right list is selected before the page's own submit handler", async () => {
    const { $ } = await page(picker());
    let selectedSeen = null;
    $("#save").on("click", (event) => {
        event.preventDefault();
        selectedSeen = Array.from($("#right option"), (o) => o.selected);
    });
    $("#save").trigger("click");
    assert.deepEqual(selectedSeen, [true]);
});

test("a file input gets a text box and a button; the box shows the file's name, the page gets the native path", async () => {
    const markup = `<form><div><input type="file" id="fw" class="withSubmitBtn"><input type="submit" id="go" value="Upgrade"></div></form>`;
    const { window, $ } = await page(markup);
    assert.equal($("#fwfakefileTxt").prop("readOnly"), true);
    assert.equal($("#fwfakefileBtn").text(), "Select file");
    assert.equal($("#fwfakefileBtn").attr("data-i18n"), "select_file");
    let opened = 0;
    $("#fw").on("click", (event) => {
        event.preventDefault();
        opened++;
    });
    $("#fwfakefileBtn").trigger("click");
    assert.equal(opened, 1);
    window.QWebPageCustomFilePath = "C:\\fw\\it's new.mhx";
    $("#fw").trigger("change");
    assert.equal($("#fwfakefileTxt").val(), "it's new.mhx");
    assert.equal($("#fwfakefileTxt").attr("title"), "C:\\fw\\it's new.mhx");
    assert.equal(window.Dravik.filePath("fw"), "C:\\fw\\it's new.mhx");
    window.QWebPageCustomFilePath = "/home/tech/firmware/tr850 2.2.mhx";
    $("#fw").trigger("change");
    assert.equal($("#fwfakefileTxt").val(), "tr850 2.2.mhx");
    assert.equal(window.Dravik.filePath("fw"), "/home/tech/firmware/tr850 2.2.mhx");
    let submitted = 0;
    $("#go").on("click", (event) => {
        event.preventDefault();
        submitted++;
    });
    assert.equal($("#gofakefileSubmit").text(), "Upgrade");
    $("#gofakefileSubmit").trigger("click");
    assert.equal(submitted, 1);
    assert.equal($("#go")[0].style.width, "0px");
});

test("the context menu and the right mouse button are refused", async () => {
    const { window, $ } = await page("<p id='p'>text</p>");
    const menu = window.jQuery.Event("contextmenu");
    $("#p").trigger(menu);
    assert.ok(menu.isDefaultPrevented());
    const right = window.jQuery.Event("mousedown", { which: 3 });
    $("#p").trigger(right);
    assert.ok(right.isDefaultPrevented());
    const left = window.jQuery.Event("mousedown", { which: 1 });
    $("#p").trigger(left);
    assert.ok(!left.isDefaultPrevented());
});

test("after a resize the body clears the top bar, which may have wrapped, by 30 px", async () => {
    const { window, $ } = await page("");
    $(".navbar-fixed-top").css({ height: "81px" });
    $(window).trigger("resize");
    assert.equal($("body").css("padding-top"), "111px");
});

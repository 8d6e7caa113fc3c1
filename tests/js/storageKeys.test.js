// The storage keys of the pages: their texts, which stored data is found by, and the page
// scripts naming every key through StorageKeys rather than writing its text again. Their one
// accessor, PageStorage: texts and JSON records in local or session storage, an unreadable
// record told once; no other script touches storage.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
const { JSDOM, VirtualConsole } = require("jsdom");
const { ROOT } = require("./harness");

const SCRIPTS = path.join(ROOT, "resources", "js");
const HOME = "storageKeys.js";

// What earlier runs stored is found under these texts; each member is named as its text.
const STORED_TEXTS = [
    "serialPortConf", "language", "disableCommAlert", "tr850", "lastRead", "connectionWorked", "portDialogShown",
    "password", "lastFilePath", "currentUserNumber",
    "currentAi", "isTermostato", "currentAB", "currentDi", "currentHL", "currentDo",
    "currentExpansionSlaveID", "currentExpansionType", "upgradeBackup", "leftOffline", "unitSeen", "passwordBeforeOffline",
];

// Key texts that also stand for something else in the page scripts: "password" is the
// label of the password field and the name of a command's password argument.
const ALSO_OTHER_TEXTS = ["password"];

const keys = vm.runInNewContext(`${fs.readFileSync(path.join(SCRIPTS, HOME), "utf8")}\n;StorageKeys`);

// [path under resources/js, text] of every page script but the keys' own.
function pageScripts() {
    return fs.readdirSync(SCRIPTS, { recursive: true })
        .filter((file) => file.endsWith(".js") && file !== HOME)
        .sort()
        .map((file) => [file, fs.readFileSync(path.join(SCRIPTS, file), "utf8")]);
}

function lineOf(text, index) {
    return text.slice(0, index).split("\n").length;
}

test("the keys keep their stored texts, each member named as its text", () => {
    assert.deepEqual(Object.keys(keys), STORED_TEXTS);
    for (const [name, text] of Object.entries(keys)) {
        assert.equal(text, name);
    }
});

test("only PageStorage touches storage, and every access names its key through StorageKeys", () => {
    const scripts = pageScripts();
    assert.ok(scripts.some(([file]) => file === "serialLink.js"), "the page scripts are found");
    for (const [file, text] of scripts) {
        for (const match of text.matchAll(/\b(?:localStorage|sessionStorage)\b/g)) {
            assert.fail(`${file}:${lineOf(text, match.index)}: "${match[0]}" is reached through PageStorage`);
        }
    }
    const access = /\bPageStorage\b(\.(?:local|session)\.(?:text|has|setText|remove|json|setJson)\(\s*StorageKeys(?:\.(\w+)|\[))?/g;
    let accesses = 0;
    for (const [file, text] of scripts) {
        for (const match of text.matchAll(access)) {
            const where = `${file}:${lineOf(text, match.index)}`;
            assert.ok(match[1] !== undefined, `${where}: "${match[0]}" is not a read, write or removal of a StorageKeys member`);
            assert.ok(match[2] === undefined || match[2] in keys, `${where}: StorageKeys has no member ${match[2]}`);
            accesses += 1;
        }
    }
    assert.ok(accesses > 0, "the accesses are found");
});

// A window with the keys' script and the stored texts given, and what it told on the console.
function storageWindow({ local = {}, session = {} } = {}) {
    const errors = [];
    const virtualConsole = new VirtualConsole();
    virtualConsole.on("error", (...args) => errors.push(args.join(" ")));
    const { window } = new JSDOM("", { url: "https://pages.test/", runScripts: "outside-only", virtualConsole });
    for (const [key, text] of Object.entries(local)) {
        window.localStorage.setItem(key, text);
    }
    for (const [key, text] of Object.entries(session)) {
        window.sessionStorage.setItem(key, text);
    }
    window.eval(fs.readFileSync(path.join(SCRIPTS, HOME), "utf8"));
    return { window, errors, storage: window.eval("PageStorage") };
}

const isRecord = (value) => value !== null && typeof value === "object";
const PROBLEM = "record is not readable";

// stored: the text under the key (undefined: none); fits: what json accepts.
const READS = [
    { name: "a text", stored: "it-IT", text: "it-IT", has: true, json: undefined, told: true },
    { name: "no record", stored: undefined, text: null, has: false, json: undefined, told: false },
    { name: "a JSON record", stored: '{"isUSB":false}', text: '{"isUSB":false}', has: true, json: { isUSB: false }, told: false },
    { name: "a JSON value that is no record", stored: "[1]", text: "[1]", has: true, json: [1], told: false },
    { name: "a JSON value refused as no record", stored: "42", fits: isRecord, text: "42", has: true, json: undefined, told: true },
    { name: "JSON null refused as no record", stored: "null", fits: isRecord, text: "null", has: true, json: undefined, told: true },
    { name: "an empty text", stored: "", text: "", has: true, json: undefined, told: true },
];

for (const { name, stored, fits, text, has, json, told } of READS) {
    for (const area of ["local", "session"]) {
        test(`reading ${name} from ${area} storage`, () => {
            const other = area === "local" ? "session" : "local";
            const { storage, errors } = storageWindow(stored === undefined ? {} : { [area]: { serialPortConf: stored } });
            assert.equal(storage[area].text("serialPortConf"), text);
            assert.equal(storage[area].has("serialPortConf"), has);
            const read = () => storage[area].json("serialPortConf", PROBLEM, fits);
            const first = read();
            // As a value of this side, not of the window's.
            assert.deepEqual(first === undefined ? undefined : JSON.parse(JSON.stringify(first)), json);
            read();
            assert.deepEqual(errors, told ? [`The stored ${PROBLEM}: ${stored}`] : [], "told once, with the text");
            assert.equal(storage[other].has("serialPortConf"), false, `nothing in ${other} storage`);
            assert.equal(storage[area].text("serialPortConf"), text, "left as it was");
        });
    }
}

test("an unreadable record is told once a page while its text stays, each area and key apart", () => {
    const { storage, errors, window } = storageWindow({ local: { tr850: "{cut", lastRead: "{cut" }, session: { tr850: "{cut" } });
    for (let i = 0; i < 3; i += 1) {
        storage.local.json("tr850", PROBLEM);
    }
    storage.local.json("lastRead", PROBLEM);
    storage.session.json("tr850", PROBLEM);
    assert.equal(errors.length, 3);
    window.localStorage.setItem("tr850", "{cut again");
    storage.local.json("tr850", PROBLEM);
    assert.deepEqual(errors.slice(3), [`The stored ${PROBLEM}: {cut again`], "a new text is told again");
});

test("writes keep texts as they are and records as JSON, in the area named", () => {
    const { storage, window } = storageWindow({ local: { password: "old" } });
    storage.session.setText("password", 5555);
    assert.equal(window.sessionStorage.getItem("password"), "5555");
    assert.equal(window.localStorage.getItem("password"), "old");
    storage.local.remove("password");
    assert.equal(window.localStorage.getItem("password"), null);
    storage.local.setJson("serialPortConf", { portName: "/dev/ttyS3", isUSB: false });
    assert.equal(window.localStorage.getItem("serialPortConf"), '{"portName":"/dev/ttyS3","isUSB":false}');
    assert.deepEqual({ ...storage.local.json("serialPortConf", PROBLEM) }, { portName: "/dev/ttyS3", isUSB: false });
    assert.equal(window.sessionStorage.getItem("serialPortConf"), null);
    storage.session.remove("absent");
    assert.equal(window.sessionStorage.length, 1);
});

test("no page script writes a key's text", () => {
    for (const [file, text] of pageScripts()) {
        for (const key of Object.values(keys).filter((k) => !ALSO_OTHER_TEXTS.includes(k))) {
            const literal = new RegExp(`(["'])${key}\\1`, "g");
            for (const match of text.matchAll(literal)) {
                assert.fail(`${file}:${lineOf(text, match.index)}: ${match[0]} is StorageKeys.${key}`);
            }
        }
    }
});

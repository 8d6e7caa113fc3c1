// The storage keys of the pages: their texts, which stored data is found by, and the page
// scripts naming every key through StorageKeys rather than writing its text again.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");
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

test("every storage access names its key through StorageKeys", () => {
    const scripts = pageScripts();
    assert.ok(scripts.some(([file]) => file === "serialLink.js"), "the page scripts are found");
    const access = /\b(?:localStorage|sessionStorage)\b(\.(?:getItem|setItem|removeItem)\(\s*StorageKeys(?:\.(\w+)|\[))?/g;
    for (const [file, text] of scripts) {
        for (const match of text.matchAll(access)) {
            const where = `${file}:${lineOf(text, match.index)}`;
            assert.ok(match[1] !== undefined, `${where}: "${match[0]}" is not a getItem, setItem or removeItem of a StorageKeys member`);
            assert.ok(match[2] === undefined || match[2] in keys, `${where}: StorageKeys has no member ${match[2]}`);
        }
    }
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

// What the lint run (the lint_js test) checks: names used but defined nowhere, and names
// defined but never used.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const globals = require("globals");

const PAGE_SCRIPTS = path.join(__dirname, "resources", "js");

// The page scripts are classic scripts that share one global scope: what one declares at its
// top level (`var X =`, `function X`) or sets on the window (`window.X =`) the others use. The
// names are read from the scripts themselves, so a new script's object is known without a
// list to keep.
function pageScriptGlobals() {
    const names = {};
    for (const file of fs.readdirSync(PAGE_SCRIPTS, { recursive: true })) {
        if (!file.endsWith(".js")) {
            continue;
        }
        const text = fs.readFileSync(path.join(PAGE_SCRIPTS, file), "utf8");
        for (const match of text.matchAll(/^(?:var|function)\s+([A-Za-z_$][\w$]*)|\bwindow\.([A-Za-z_$][\w$]*)\s*=[^=]/gm)) {
            names[match[1] || match[2]] = "writable";
        }
    }
    return names;
}

const RULES = {
    "no-undef": "error",
    // A caught error may go unnamed only from ES2019 on, which the page engine may lack; the
    // fields named beside a rest element are the ones it leaves out.
    "no-unused-vars": ["error", { caughtErrors: "none", ignoreRestSiblings: true }],
};

module.exports = [
    {
        files: ["resources/js/**/*.js"],
        languageOptions: {
            sourceType: "script",
            globals: {
                ...globals.browser,
                ...globals.jquery,
                ...pageScriptGlobals(),
                // The native objects the windows publish to their pages, and the translation library.
                serial: "readonly",
                mainWindow: "readonly",
                i18n: "readonly",
            },
        },
        rules: {
            ...RULES,
            // A top-level name is the script's public face, used by the other scripts and the pages.
            "no-unused-vars": ["error", { ...RULES["no-unused-vars"][1], vars: "local" }],
        },
    },
    {
        files: ["tests/js/**/*.js", "resources/tools/**/*.cjs", "eslint.config.js"],
        languageOptions: { sourceType: "commonjs", globals: globals.node },
        rules: RULES,
    },
    {
        files: ["tests/js/**/*.mjs", "resources/tools/**/*.mjs"],
        languageOptions: { sourceType: "module", globals: globals.node },
        rules: RULES,
    },
    {
        ignores: ["tests/js/fixtures/**"],
    },
];

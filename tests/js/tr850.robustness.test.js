"use strict";

// Thousands of damaged dumps: the parser never throws, and a load that fails leaves the
// model and its stored copy as they were. The seed makes every case reproducible; a failing
// case names its seed and round.
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadModel, watch, prng, FULL_BODY, reply, maximalDump } = require("./fixtures/tr850");

const SEED = Number(process.env.TR850_FUZZ_SEED || 850);
const ROUNDS = Number(process.env.TR850_FUZZ_ROUNDS || 3000);
const ALPHABET = "'''::0123456789/$$$$\r\n\r\n   \x00\x1bAZaz+-.,àC";

function damage(text, random) {
    const pick = (n) => Math.floor(random() * n);
    const lines = text.split(/(?<=\n)/);
    const ways = [
        () => text.slice(0, pick(text.length + 1)),
        () => lines.filter(() => random() > 0.2).join(""),
        () => {
            const copy = lines.slice();
            const a = pick(copy.length);
            const b = pick(copy.length);
            [copy[a], copy[b]] = [copy[b], copy[a]];
            return copy.join("");
        },
        () => {
            let out = text;
            for (let i = 0, n = 1 + pick(20); i < n; i++) {
                const at = pick(out.length + 1);
                out = out.slice(0, at) + ALPHABET[pick(ALPHABET.length)] + out.slice(at);
            }
            return out;
        },
        () => text.replace(/[^\r\n]/g, (c) => (random() < 0.05 ? "'" : c)),
        () => Array.from({ length: pick(400) }, () => String.fromCharCode(pick(256))).join(""),
        () => text.replace(/\r?\n/g, (eol) => (random() < 0.1 ? "\n" + pick(9) + "/$$$$" + (random() < 0.5 ? "/1" : "") + eol : eol)),
    ];
    let out = text;
    for (let i = 0, n = 1 + pick(3); i < n; i++) {
        out = ways[pick(ways.length)]();
        text = out;
    }
    return out;
}

test(`damaged dumps never break the parser nor lose the stored model (seed ${SEED}, ${ROUNDS} rounds)`, async () => {
    const { T, window, serial, plain } = await loadModel();
    const random = prng(SEED);
    const bases = [reply(FULL_BODY, "\n"), reply(FULL_BODY, "\r\n"), maximalDump("\n"), maximalDump("\r\n")];
    const counts = { resolved: 0, rejected: 0 };
    for (let round = 0; round < ROUNDS; round++) {
        const text = damage(bases[round % bases.length], random);
        const where = `seed ${SEED}, round ${round}: ${JSON.stringify(text.slice(0, 120))}`;
        T._parseConfiguration(reply(FULL_BODY));
        T.tr850.hex = "5A";
        const before = plain(T.tr850);
        const storedBefore = JSON.stringify({ stored: round });
        window.localStorage.setItem("tr850", storedBefore);
        const seen = watch(T.loadConfiguration());
        assert.doesNotThrow(() => serial.response.emit(text), where);
        counts[seen.state] += 1;
        if (seen.state === "rejected") {
            assert.deepEqual(plain(T.tr850), before, where);
            assert.equal(window.localStorage.getItem("tr850"), storedBefore, where);
            assert.match(seen.value, /^The configuration arrived incomplete/, where);
        } else {
            assert.equal(seen.state, "resolved", where);
            assert.equal(window.localStorage.getItem("tr850"), JSON.stringify(T.tr850), where);
            // What a save compares with: every identity field as the unit gave it, or none
            // where the line left it out. The name, number and firmware field come first.
            const given = (value) => value === undefined || typeof value === "string";
            for (const field of ["nome", "numero"]) {
                assert.equal(typeof T.tr850[field], "string", `${field}: ${where}`);
            }
            for (const field of ["allarmi", "conferma", "abilitaTutti", "statoBoot", "centro", "soloModem", "segnale"]) {
                assert.ok(given(T.tr850[field]), `${field}: ${where}`);
            }
            assert.equal(typeof T.tr850.versione.fw, "string", where);
            assert.ok(given(T.tr850.versione.lang) && given(T.tr850.resetAllarmi.onoff), where);
            for (const list of ["utenti", "ais", "allarmiAi", "termostato", "dis", "allarmiDi", "dos", "espansioni"]) {
                assert.ok(Array.isArray(T.tr850[list]), where);
            }
            assert.ok(T.tr850.dos.every((d) => Array.isArray(d.squilli)), where);
        }
    }
    assert.ok(counts.resolved > ROUNDS / 10 && counts.rejected > ROUNDS / 100, JSON.stringify(counts));
});

test(`damaged status and KM740 replies never break their readers (seed ${SEED})`, async () => {
    const { T, plain } = await loadModel();
    const random = prng(SEED + 1);
    const bases = ["CMD:STATO\r\nAI1: 12.5 V\r\nTEMP1: 21.5 C\r\nDO1: On\r\nDOOR: 1\r\n", "CMD:KM740GETCFG 1234\r\nKM740 CFG: 91\r\n COMMAND [KM740GETCFG] OK\r\n"];
    for (let round = 0; round < ROUNDS; round++) {
        const text = damage(bases[round % 2], random);
        const where = `seed ${SEED + 1}, round ${round}: ${JSON.stringify(text.slice(0, 120))}`;
        T._parseConfiguration(reply(FULL_BODY));
        assert.doesNotThrow(() => T._readStato(text), where);
        assert.doesNotThrow(() => T._parseGetCfg(text), where);
        assert.match(T.tr850.hex, /^[^\r\n]*$/, where);
        assert.equal(plain(T.tr850).utenti.length, 2, where);
    }
});

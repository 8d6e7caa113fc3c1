// Parse time in node (jsdom): the largest configuration dump, median of 100 runs for each kind
// of line break, and replies of about 1 MiB in awkward shapes, median of 5 runs each.
// Run by hand: node bench/model/parse_dump.js
"use strict";

const { loadModel, maximalDump } = require("../../tests/js/fixtures/tr850");
const { longReplies } = require("./long_replies");

const RUNS = 100;
const WARM_UP = 100;
const LONG_RUNS = 5;

function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function timed(action) {
    const start = process.hrtime.bigint();
    const result = action();
    return [Number(process.hrtime.bigint() - start) / 1e6, result];
}

async function main() {
    const { T, plain } = await loadModel();
    for (const [name, eol] of [["LF", "\n"], ["CR LF", "\r\n"]]) {
        const dump = maximalDump(eol);
        const millis = [];
        for (let i = 0; i < WARM_UP + RUNS; i++) {
            const [elapsed, read] = timed(() => T._parseConfiguration(dump));
            if (!read) {
                throw new Error("the benchmark dump did not parse");
            }
            if (i >= WARM_UP) {
                millis.push(elapsed);
            }
        }
        const model = plain(T.tr850);
        console.log(`${name}: ${dump.length} characters, ${model.utenti.length} users, ${model.espansioni.length} expansions: `
            + `median ${median(millis).toFixed(3)} ms over ${RUNS} parses `
            + `(min ${Math.min(...millis).toFixed(3)} ms, max ${Math.max(...millis).toFixed(3)} ms)`);
    }
    for (const [name, text] of longReplies()) {
        const millis = [];
        let problem;
        for (let i = 0; i < LONG_RUNS; i++) {
            const [elapsed, read] = timed(() => T._readConfiguration(text));
            millis.push(elapsed);
            problem = read.problem;
        }
        console.log(`${name}: ${text.length} characters: median ${median(millis).toFixed(1)} ms over ${LONG_RUNS} parses, `
            + `max ${Math.max(...millis).toFixed(1)} ms (${problem === null ? "whole" : "refused: " + problem.slice(0, 60)})`);
    }
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});

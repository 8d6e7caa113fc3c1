// Parse time of the largest configuration dump in node (jsdom), median of 100 runs for each
// kind of line break. Run by hand: node bench/model/parse_dump.js
"use strict";

const { loadModel, maximalDump } = require("../../tests/js/fixtures/tr850");

const RUNS = 100;
const WARM_UP = 100;

function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return (sorted[RUNS / 2 - 1] + sorted[RUNS / 2]) / 2;
}

async function main() {
    const { T, plain } = await loadModel();
    for (const [name, eol] of [["LF", "\n"], ["CR LF", "\r\n"]]) {
        const dump = maximalDump(eol);
        const millis = [];
        for (let i = 0; i < WARM_UP + RUNS; i++) {
            const start = process.hrtime.bigint();
            const read = T._parseConfiguration(dump);
            const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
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
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});

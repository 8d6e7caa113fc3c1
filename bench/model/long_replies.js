// Replies of about 1 MiB in shapes that make a careless parser go back and forth or search
// again and again: long lines without the second word of a completion text, long runs of
// digits or spaces, nothing but separators, thousands of ring assignments on one output.
// Printed as a JSON list of [name, text] when run; the engine benchmark reads it from here.
"use strict";

const { maximalDump, IDENTITY } = require("../../tests/js/fixtures/tr850");

const SIZE = 1024 * 1024;

function repeated(piece, head = "") {
    return head + piece.repeat(Math.ceil((SIZE - head.length) / piece.length));
}

function longReplies() {
    let rings = `${IDENTITY}\n6:1'PUMP'0'Off'On'0'0\n10:`;
    for (let i = 0; rings.length < SIZE; i++) {
        rings += `1'+39${String(i).padStart(9, "0")}'1\n`;
    }
    return [
        ["one line of COMANDO", repeated("COMANDO ")],
        ["one line of COMMAND", repeated("COMMAND ")],
        ["a run of digits", repeated("1", IDENTITY + "\n")],
        ["a run of spaces", repeated(" ") + "x\n"],
        ["apostrophes only", repeated("'")],
        ["page markers only", repeated("1/$$$$\n")],
        ["line breaks only", repeated("\r\n")],
        ["ring assignments", rings],
        ["largest dumps end to end", repeated(maximalDump("\r\n"))],
    ];
}

module.exports = { longReplies };

if (require.main === module) {
    process.stdout.write(JSON.stringify(longReplies()));
}

// Prints the dump of the largest configuration the unit holds, with LF line breaks, or with
// CR LF ones when the first argument is "crlf". The engine benchmark reads it from here.
"use strict";

const { maximalDump } = require("../../tests/js/fixtures/tr850");

process.stdout.write(maximalDump(process.argv[2] === "crlf" ? "\r\n" : "\n"));

// Writes a firmware image shipped for the simulated unit, with CR LF line breaks as firmware
// images come: as Intel HEX records ("ihex", the default) or as Motorola S-records ("srec": a
// header, S1 data records, their count and an S9 termination), the two formats the simulated
// bootloader takes. Its data carry the version after the marker "FWVER=" (the simulated
// bootloader's convention), then filler bytes from a fixed seed, so the image is the same on
// every build and in both formats. Usage: node make-image.mjs OUTPUT VERSION [ihex|srec]
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";

const [output, version, format = "ihex"] = process.argv.slice(2);
if (!output || !version || !["ihex", "srec"].includes(format)) {
    console.error("usage: node make-image.mjs OUTPUT VERSION [ihex|srec]");
    process.exit(2);
}

const kRecordBytes = 16;
const kRecords = 1000; // about 45 kB: the download fraction grows in a few steps

const hex = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join("");
const sum = (bytes) => bytes.reduce((a, b) => a + b, 0) & 0xff;

function intelHexRecord(type, address, data) {
    const bytes = [data.length, (address >> 8) & 0xff, address & 0xff, type, ...data];
    return ":" + hex([...bytes, (0x100 - sum(bytes)) & 0xff]);
}

// The 16-bit address records S0, S1, S5 and S9; the count covers address, data and checksum.
function sRecord(type, address, data) {
    const bytes = [data.length + 3, (address >> 8) & 0xff, address & 0xff, ...data];
    return "S" + type + hex([...bytes, ~sum(bytes) & 0xff]);
}

const header = Buffer.from("FWVER=" + version + "\0", "latin1");
const data = Buffer.alloc(kRecords * kRecordBytes);
header.copy(data);
let seed = 0x850;
for (let i = header.length; i < data.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    data[i] = seed >>> 24;
}
const chunk = (i) => [...data.subarray(i * kRecordBytes, (i + 1) * kRecordBytes)];

const lines = [];
if (format === "ihex") {
    for (let i = 0; i < kRecords; i++) {
        lines.push(intelHexRecord(0x00, i * kRecordBytes, chunk(i)));
    }
    lines.push(intelHexRecord(0x01, 0, []));
} else {
    lines.push(sRecord(0, 0, [...Buffer.from("tr850-sim " + version, "latin1")]));
    for (let i = 0; i < kRecords; i++) {
        lines.push(sRecord(1, i * kRecordBytes, chunk(i)));
    }
    lines.push(sRecord(5, kRecords, []));
    lines.push(sRecord(9, 0, []));
}

mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, lines.join("\r\n") + "\r\n", "latin1");

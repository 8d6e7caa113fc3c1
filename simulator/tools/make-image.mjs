// Writes the firmware image shipped for the simulated unit: Intel HEX records with CR LF
// line breaks, as firmware images come. Its data carry the version after the marker "FWVER="
// (the simulated bootloader's convention), then filler bytes from a fixed seed, so the image
// is the same on every build. Usage: node make-image.mjs OUTPUT VERSION
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";

const [output, version] = process.argv.slice(2);
if (!output || !version) {
    console.error("usage: node make-image.mjs OUTPUT VERSION");
    process.exit(2);
}

const kRecordBytes = 16;
const kRecords = 1000; // about 45 kB: the download fraction grows in a few steps

function record(type, address, data) {
    const bytes = [data.length, (address >> 8) & 0xff, address & 0xff, type, ...data];
    const sum = bytes.reduce((a, b) => a + b, 0);
    bytes.push((0x100 - (sum & 0xff)) & 0xff);
    return ":" + bytes.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join("");
}

const header = Buffer.from("FWVER=" + version + "\0", "latin1");
const data = Buffer.alloc(kRecords * kRecordBytes);
header.copy(data);
let seed = 0x850;
for (let i = header.length; i < data.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    data[i] = seed >>> 24;
}

const lines = [];
for (let i = 0; i < kRecords; i++) {
    const address = i * kRecordBytes;
    lines.push(record(0x00, address, [...data.subarray(address, address + kRecordBytes)]));
}
lines.push(record(0x01, 0, []));

mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, lines.join("\r\n") + "\r\n", "latin1");

// Writes our own scripts of the page bundle into the folder given as the only argument, and
// lists them in <folder>/pages.qrc. Every resources/js/*.js goes in as it is; a folder
// resources/js/NAME/ is one script, js/NAME.js, made of the folder's files joined in name
// order. Runs at CMake configure time from the repository root.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const TOOLS = dirname(fileURLToPath(import.meta.url));
const RESOURCES = join(TOOLS, '..');
const SCRIPTS = join(RESOURCES, 'js');

function fail(message) {
    console.error(`build-pages: ${message}`);
    process.exit(1);
}

function sortedEntries(folder) {
    return readdirSync(folder).sort();
}

// [bundle path, contents] of every script.
function scripts() {
    const list = [];
    for (const entry of sortedEntries(SCRIPTS)) {
        const path = join(SCRIPTS, entry);
        if (statSync(path).isDirectory()) {
            const parts = sortedEntries(path).filter((p) => p.endsWith('.js'));
            if (parts.length === 0) {
                fail(`${path} holds no script`);
            }
            list.push([`js/${entry}.js`, parts.map((p) => readFileSync(join(path, p), 'utf8')).join('\n')]);
        } else if (entry.endsWith('.js')) {
            list.push([`js/${entry}`, readFileSync(path, 'utf8')]);
        }
    }
    return list;
}

// Rewriting an unchanged file would make the resource compiler run again for nothing.
function writeIfChanged(path, text) {
    const bytes = Buffer.from(text);
    if (existsSync(path) && readFileSync(path).equals(bytes)) {
        return;
    }
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, bytes);
}

function qrc(paths) {
    const lines = paths.map((p) => `    <file>${p}</file>`);
    return ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">', ...lines, '</qresource>', '</RCC>', ''].join('\n');
}

function main() {
    const outDir = process.argv[2];
    if (!outDir) {
        fail('usage: node resources/tools/build-pages.mjs <output folder>');
    }
    const files = scripts();
    for (const [path, text] of files) {
        writeIfChanged(join(outDir, path), text);
    }
    writeIfChanged(join(outDir, 'pages.qrc'), qrc(files.map(([path]) => path)));
}

main();

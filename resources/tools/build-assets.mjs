// Writes the third-party and drawn files of the page bundle into the folder given as
// the first argument, and lists them in <folder>/assets.qrc. Runs at build time, after
// `npm ci`; given a dependency file and the file the build makes, it lists there what the
// assets were made from (see files.mjs).
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { filesUnder, qrc, writeDependencies, writeIfChanged } from './files.mjs';
import { LIBRARY_SCRIPTS, PACKAGES } from './libraries.cjs';

const TOOLS = dirname(fileURLToPath(import.meta.url));
const ROOT = join(TOOLS, '..', '..');
const MODULES = join(ROOT, 'node_modules');

// The files of node_modules read, for the dependency file.
const modulesRead = [];

function fail(message) {
    console.error(`build-assets: ${message}`);
    process.exit(1);
}

function checkPackages() {
    if (!existsSync(MODULES)) {
        fail(`${MODULES} is missing: run "npm ci" in ${ROOT} first`);
    }
    for (const [name, version] of Object.entries(PACKAGES)) {
        const manifest = join(MODULES, name, 'package.json');
        if (!existsSync(manifest)) {
            fail(`package ${name} is not installed: run "npm ci" in ${ROOT}`);
        }
        modulesRead.push(manifest);
        const installed = JSON.parse(readFileSync(manifest, 'utf8')).version;
        if (installed !== version) {
            fail(`package ${name} is ${installed}, the pages need ${version}: run "npm ci" in ${ROOT}`);
        }
    }
}

function fromModule(...parts) {
    const path = join(MODULES, ...parts);
    if (!existsSync(path)) {
        fail(`${path} is missing from the installed packages`);
    }
    modulesRead.push(path);
    return readFileSync(path);
}

function fromTools(name) {
    return readFileSync(join(TOOLS, name));
}

function bootstrapSheet(rulesFile) {
    return Buffer.concat([fromModule('bootstrap-2.3.2', 'css', 'bootstrap.css'), fromTools(rulesFile)]);
}

function assetList(images) {
    return [
        ...Object.values(LIBRARY_SCRIPTS).map(({ path, parts }) => [path, () => Buffer.concat(parts.map((p) => fromModule(p)))]),
        ['css/bootstrapTR870.css', () => bootstrapSheet('bootstrap-tr870-rules.css')],
        ['css/bootstrapTR890.css', () => Buffer.concat([bootstrapSheet('bootstrap-tr870-rules.css'), fromTools('bootstrap-tr890-rules.css')])],
        ['img/glyphicons-halflings.png', () => fromModule('bootstrap-2.3.2', 'img', 'glyphicons-halflings.png')],
        ['img/glyphicons-halflings-white.png', () => fromModule('bootstrap-2.3.2', 'img', 'glyphicons-halflings-white.png')],
        ...images,
    ];
}

async function main() {
    const [outDir, dependencyFile, madeFile] = process.argv.slice(2);
    if (!outDir || (dependencyFile && !madeFile)) {
        fail('usage: node resources/tools/build-assets.mjs <output folder> [<dependency file> <made file>]');
    }
    checkPackages();
    // Loaded once the packages are known to be there, as the drawing needs them too.
    const { IMAGES } = await import('./images.mjs').catch((error) => fail(`${error.message}: run "npm ci" in ${ROOT}`));
    const written = [];
    for (const [path, make] of assetList(IMAGES)) {
        writeIfChanged(join(outDir, path), make());
        written.push(path);
    }
    writeIfChanged(join(outDir, 'assets.qrc'), Buffer.from(qrc(written)));
    if (dependencyFile) {
        writeDependencies(dependencyFile, madeFile, [...filesUnder(TOOLS), join(ROOT, 'package-lock.json'), ...modulesRead]);
    }
}

await main();

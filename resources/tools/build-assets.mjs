// Writes the third-party and drawn files of the page bundle into the folder given as
// the only argument, and lists them in <folder>/assets.qrc. Runs at CMake configure
// time from the repository root, after `npm ci`.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { qrc, writeIfChanged } from './files.mjs';
import { IMAGES } from './images.mjs';

const TOOLS = dirname(fileURLToPath(import.meta.url));
const ROOT = join(TOOLS, '..', '..');
const MODULES = join(ROOT, 'node_modules');

// The pages load these exact file names, so the installed versions must match them.
const PACKAGES = {
    jquery: '1.12.4',
    'bootstrap-2.3.2': '1.0.0',
    'i18next-client': '1.7.7',
};

// Bootstrap's own build order of its plugins.
const BOOTSTRAP_PLUGINS = [
    'transition', 'alert', 'button', 'carousel', 'collapse', 'dropdown', 'modal',
    'tooltip', 'popover', 'scrollspy', 'tab', 'typeahead', 'affix',
];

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
    return readFileSync(path);
}

function fromTools(name) {
    return readFileSync(join(TOOLS, name));
}

function bootstrapSheet(rulesFile) {
    return Buffer.concat([fromModule('bootstrap-2.3.2', 'css', 'bootstrap.css'), fromTools(rulesFile)]);
}

function bootstrapScript() {
    return Buffer.concat(BOOTSTRAP_PLUGINS.map((p) => fromModule('bootstrap-2.3.2', 'js', `bootstrap-${p}.js`)));
}

function assetList() {
    return [
        ['js/jquery-1.12.4.min.js', () => fromModule('jquery', 'dist', 'jquery.min.js')],
        ['js/bootstrap.js', bootstrapScript],
        ['js/i18next-1.7.4.min.js', () => fromModule('i18next-client', 'release', 'i18next-1.7.4.min.js')],
        ['css/bootstrapTR870.css', () => bootstrapSheet('bootstrap-tr870-rules.css')],
        ['css/bootstrapTR890.css', () => Buffer.concat([bootstrapSheet('bootstrap-tr870-rules.css'), fromTools('bootstrap-tr890-rules.css')])],
        ['img/glyphicons-halflings.png', () => fromModule('bootstrap-2.3.2', 'img', 'glyphicons-halflings.png')],
        ['img/glyphicons-halflings-white.png', () => fromModule('bootstrap-2.3.2', 'img', 'glyphicons-halflings-white.png')],
        ...IMAGES,
    ];
}

function main() {
    const outDir = process.argv[2];
    if (!outDir) {
        fail('usage: node resources/tools/build-assets.mjs <output folder>');
    }
    checkPackages();
    const written = [];
    for (const [path, make] of assetList()) {
        writeIfChanged(join(outDir, path), make());
        written.push(path);
    }
    writeIfChanged(join(outDir, 'assets.qrc'), Buffer.from(qrc(written)));
}

main();

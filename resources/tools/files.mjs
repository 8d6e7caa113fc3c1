import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

// Rewriting an unchanged file would make the steps that read it run again for nothing.
export function writeIfChanged(path, bytes) {
    if (existsSync(path) && readFileSync(path).equals(bytes)) {
        return;
    }
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, bytes);
}

// A resource list of the given paths under the root prefix "/".
export function qrc(paths) {
    const lines = paths.map((p) => `    <file>${p}</file>`);
    return ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">', ...lines, '</qresource>', '</RCC>', ''].join('\n');
}

// The folder, its sub-folders and their files. A folder changes when a file in it appears or
// goes, so a build that depends on the folders too notices a new file.
export function filesUnder(folder) {
    const found = [folder];
    for (const entry of readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
        const path = join(folder, entry.name);
        if (entry.isDirectory()) {
            found.push(...filesUnder(path));
        } else {
            found.push(path);
        }
    }
    return found;
}

function makeEscaped(path) {
    return path.replace(/([ #])/g, '\\$1').replace(/\$/g, '$$$$');
}

// A dependency file in make's syntax, as the build's DEPFILE: `made` is made from `inputs`,
// so the build makes it again when one of them changes.
export function writeDependencies(path, made, inputs) {
    const lines = [`${makeEscaped(made)}:`, ...inputs.map((input) => `  ${makeEscaped(input)}`)];
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, `${lines.join(' \\\n')}\n`);
}

import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';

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

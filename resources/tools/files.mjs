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

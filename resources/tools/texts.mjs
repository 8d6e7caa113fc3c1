// The texts of the pages: resources/i18n/LANGUAGE.json, one file a language, each holding that
// language's entry of the i18next resource store ({ "translation": { key: text, ... } }). The
// first language is the reference: every other one holds exactly its keys.

import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export class TextsError extends Error {}

function lineAndColumn(text, position) {
    const before = text.slice(0, position).split('\n');
    return `line ${before.length}, column ${before.at(-1).length + 1}`;
}

function parse(name, text) {
    try {
        return JSON.parse(text);
    } catch (error) {
        const position = /at position (\d+)/.exec(error.message);
        const where = position && !/\bline\b/.test(error.message) ? ` (${lineAndColumn(text, Number(position[1]))})` : '';
        throw new TextsError(`${name}: not JSON: ${error.message}${where}`);
    }
}

function isObject(value) {
    return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readLanguage(folder, language) {
    const name = `resources/i18n/${language}.json`;
    const file = join(folder, `${language}.json`);
    if (!existsSync(file)) {
        throw new TextsError(`${name} is missing: every language of the menu has its texts`);
    }
    const entry = parse(name, readFileSync(file, 'utf8'));
    if (!isObject(entry) || Object.keys(entry).join() !== 'translation' || !isObject(entry.translation)) {
        throw new TextsError(`${name}: holds one object, "translation", of key: text`);
    }
    for (const [key, text] of Object.entries(entry.translation)) {
        if (typeof text !== 'string' || text.trim() === '') {
            throw new TextsError(`${name}: key "${key}" has no text`);
        }
    }
    return [name, entry];
}

// The resource store of the given languages, in their order, read from `folder` and checked.
export function readTexts(folder, languages) {
    const known = languages.map((language) => `${language}.json`);
    const stray = existsSync(folder) ? readdirSync(folder).sort().find((entry) => !known.includes(entry)) : undefined;
    if (stray !== undefined) {
        throw new TextsError(`resources/i18n/${stray} is no language of the menu (${languages.join(', ')})`);
    }
    const read = languages.map((language) => readLanguage(folder, language));
    const [referenceName, reference] = read[0];
    for (const [name, entry] of read.slice(1)) {
        for (const key of Object.keys(reference.translation)) {
            if (!Object.hasOwn(entry.translation, key)) {
                throw new TextsError(`${name}: key "${key}" is missing (${referenceName} has it)`);
            }
        }
        for (const key of Object.keys(entry.translation)) {
            if (!Object.hasOwn(reference.translation, key)) {
                throw new TextsError(`${name}: key "${key}" is not in ${referenceName}`);
            }
        }
    }
    return Object.fromEntries(languages.map((language, i) => [language, read[i][1]]));
}

// The statement that hands the store to the page's `Translation`. U+2028 and U+2029 are
// valid in JSON text but end a line in older script engines, so they go in escaped.
export function textsStatement(store) {
    const literal = JSON.stringify(store).replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
    return `Translation.texts = ${literal};\n`;
}

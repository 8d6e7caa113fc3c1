// A reader of udev rule files for the tests, for the udev versions without "udevadm verify":
// it checks the syntax the way udev reads it (keys, operators, quoting, GOTO targets) and runs
// the rules over a described device, so a rule can be tried without the device plugged in.

// Keys that only compare, keys that only assign, and keys that do both.
const MATCH_KEYS = new Set(['ACTION', 'DEVPATH', 'KERNEL', 'KERNELS', 'SUBSYSTEM', 'SUBSYSTEMS', 'DRIVER',
    'DRIVERS', 'ATTR', 'ATTRS', 'SYSCTL', 'TAGS', 'TEST', 'PROGRAM', 'RESULT', 'CONST']);
const ASSIGN_KEYS = new Set(['OWNER', 'GROUP', 'MODE', 'SECLABEL', 'RUN', 'LABEL', 'GOTO', 'IMPORT', 'OPTIONS',
    'WAIT_FOR']);
const BOTH_KEYS = new Set(['ENV', 'TAG', 'NAME', 'SYMLINK']);
const KEYS_WITH_ATTRIBUTE = new Set(['ATTR', 'ATTRS', 'SYSCTL', 'ENV', 'TEST', 'CONST', 'SECLABEL', 'RUN', 'IMPORT']);
const KEYS_OPTIONAL_ATTRIBUTE = new Set(['TEST', 'RUN', 'IMPORT']);
// Keys compared against the device or any of its parents, all on the same one.
const PARENT_KEYS = new Set(['KERNELS', 'SUBSYSTEMS', 'DRIVERS', 'ATTRS']);

const TOKEN = /^([A-Z_]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(,\s*|$)/;

export class RuleSyntaxError extends Error {
    constructor(line, message) {
        super(`line ${line}: ${message}`);
        this.line = line;
    }
}

function parseToken(key, attribute, op, line) {
    if (!MATCH_KEYS.has(key) && !ASSIGN_KEYS.has(key) && !BOTH_KEYS.has(key)) {
        throw new RuleSyntaxError(line, `unknown key ${key}`);
    }
    if (attribute === undefined && KEYS_WITH_ATTRIBUTE.has(key) && !KEYS_OPTIONAL_ATTRIBUTE.has(key)) {
        throw new RuleSyntaxError(line, `${key} needs an attribute in braces`);
    }
    if (attribute !== undefined && !KEYS_WITH_ATTRIBUTE.has(key)) {
        throw new RuleSyntaxError(line, `${key} takes no attribute`);
    }
    const matching = op === '==' || op === '!=';
    if (matching && ASSIGN_KEYS.has(key)) {
        throw new RuleSyntaxError(line, `${key} can only be assigned, not compared with ${op}`);
    }
    if (!matching && MATCH_KEYS.has(key)) {
        throw new RuleSyntaxError(line, `${key} can only be compared, not assigned with ${op}`);
    }
}

// Returns the rules of a file, each with its line number and its tokens
// ({ key, attribute, op, value }). Throws RuleSyntaxError on the first fault.
export function parseRules(text) {
    const rules = [];
    let pending = '';
    let pendingLine = 0;
    text.split('\n').forEach((raw, index) => {
        const lineNumber = index + 1;
        if (!pending) {
            pendingLine = lineNumber;
        }
        if (raw.endsWith('\\')) {
            pending += raw.slice(0, -1);
            return;
        }
        const line = (pending + raw).trim();
        pending = '';
        if (line === '' || line.startsWith('#')) {
            return;
        }
        const tokens = [];
        for (let rest = line; rest !== '';) {
            const token = TOKEN.exec(rest);
            if (!token) {
                throw new RuleSyntaxError(pendingLine, `cannot read "${rest}"`);
            }
            const [whole, key, attribute, op, value] = token;
            parseToken(key, attribute, op, pendingLine);
            tokens.push({ key, attribute, op, value });
            rest = rest.slice(whole.length);
        }
        rules.push({ line: pendingLine, tokens });
    });
    if (pending) {
        throw new RuleSyntaxError(pendingLine, 'the file ends inside a continued line');
    }
    // udev only jumps forward, to a label further down the same file.
    rules.forEach((rule, index) => {
        for (const { key, value } of rule.tokens.filter((t) => t.key === 'GOTO')) {
            const later = rules.slice(index + 1).some((r) => r.tokens.some((t) => t.key === 'LABEL' && t.value === value));
            if (!later) {
                throw new RuleSyntaxError(rule.line, `GOTO "${value}" has no LABEL after it`);
            }
        }
    });
    return rules;
}

// udev's patterns: shell globs (*, ?, [...]) and alternatives separated by |.
function matchesPattern(pattern, value) {
    return pattern.split('|').some((alternative) => {
        const regex = alternative.replace(/[.+^${}()\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.')
            .replace(/\[!/g, '[^');
        return new RegExp(`^${regex}$`).test(value);
    });
}

function compare({ op, value }, actual) {
    const equal = value === '' ? !actual : actual !== undefined && matchesPattern(value, actual);
    return op === '==' ? equal : !equal;
}

// One device's own values, for the keys that look at a single device.
function ownValue(device, { key, attribute }) {
    switch (key) {
    case 'KERNEL':
    case 'KERNELS':
        return device.kernel;
    case 'SUBSYSTEM':
    case 'SUBSYSTEMS':
        return device.subsystem;
    case 'DRIVER':
    case 'DRIVERS':
        return device.driver;
    case 'ATTR':
    case 'ATTRS':
        return device.attributes?.[attribute];
    default:
        throw new Error(`the rule reader does not evaluate ${key}`);
    }
}

// Runs the rules over `device` for `action`. A device is { subsystem, kernel, driver,
// attributes, properties, parent }. Returns the properties and tags the rules leave on it.
export function applyRules(rules, device, action) {
    const properties = { ...device.properties };
    const tags = new Set();
    const ancestry = [];
    for (let d = device; d; d = d.parent) {
        ancestry.push(d);
    }
    const selfMatches = (token) => {
        switch (token.key) {
        case 'ACTION':
            return compare(token, action);
        case 'ENV':
            return compare(token, properties[token.attribute]);
        case 'TAG':
            return compare(token, [...tags].find((t) => compare({ op: '==', value: token.value }, t)));
        default:
            return compare(token, ownValue(device, token));
        }
    };
    for (let index = 0; index < rules.length; index++) {
        const tokens = rules[index].tokens;
        const matches = tokens.filter((t) => t.op === '==' || t.op === '!=');
        const parentMatches = matches.filter((t) => PARENT_KEYS.has(t.key));
        const matched = matches.filter((t) => !PARENT_KEYS.has(t.key)).every(selfMatches)
            && (parentMatches.length === 0
                || ancestry.some((d) => parentMatches.every((t) => compare(t, ownValue(d, t)))));
        if (!matched) {
            continue;
        }
        for (const { key, attribute, op, value } of tokens.filter((t) => !matches.includes(t))) {
            if (key === 'ENV') {
                properties[attribute] = op === '+=' && properties[attribute] ? `${properties[attribute]} ${value}` : value;
            } else if (key === 'TAG') {
                if (op === '=' || op === ':=') {
                    tags.clear();
                }
                if (op === '-=') {
                    tags.delete(value);
                } else {
                    tags.add(value);
                }
            } else if (key === 'GOTO') {
                index = rules.findIndex((r, i) => i > index && r.tokens.some((t) => t.key === 'LABEL' && t.value === value)) - 1;
            }
        }
    }
    return { properties, tags };
}

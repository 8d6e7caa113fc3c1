// The Debian package as a technician's machine receives it: its control data, its files, the
// desktop entry, the icons, the udev rule and the maintainer scripts. The package file and
// its expected version come from the environment (DEBIAN_PACKAGE, PACKAGE_VERSION).
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseRules } from './udevRules.mjs';

const PACKAGE = process.env.DEBIAN_PACKAGE;
const VERSION = process.env.PACKAGE_VERSION;
const NAME = 'pelinor3';
// The sizes a desktop looks for in the hicolor theme.
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256];
const UDEV_RULE = 'lib/udev/rules.d/60-pelinor3.rules';
const DESKTOP_ENTRY = `usr/share/applications/${NAME}.desktop`;

function run(command, args, options = {}) {
    const result = spawnSync(command, args, { encoding: 'utf8', ...options });
    if (result.error?.code === 'ENOENT') {
        throw new Error(`${command} is missing: run scripts/install-deps.sh`);
    }
    return result;
}

function unpacked() {
    const root = mkdtempSync(join(tmpdir(), 'pelinor3-deb-'));
    const files = run('dpkg-deb', ['-x', PACKAGE, join(root, 'files')]);
    const control = run('dpkg-deb', ['-e', PACKAGE, join(root, 'control')]);
    assert.equal(files.status + control.status, 0, files.stderr + control.stderr);
    return { files: join(root, 'files'), control: join(root, 'control') };
}

assert.ok(PACKAGE && VERSION, 'DEBIAN_PACKAGE and PACKAGE_VERSION name the package under test');
const { files: ROOT, control: CONTROL } = unpacked();

function field(name) {
    return run('dpkg-deb', ['-f', PACKAGE, name]).stdout.trim();
}

test('control data: name, version, architecture and the Qt runtime computed from the executable', () => {
    assert.equal(field('Package'), NAME);
    assert.equal(field('Version'), VERSION);
    assert.equal(field('Architecture'), run('dpkg', ['--print-architecture']).stdout.trim());
    assert.match(field('Maintainer'), /^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$/);
    const depends = field('Depends').split(/,\s*/);
    for (const library of ['libqt5core5a', 'libqt5widgets5', 'libqt5network5', 'libqt5webkit5', 'libqt5serialport5']) {
        assert.ok(depends.some((d) => new RegExp(`^${library} \\(>= [^)]+\\)`).test(d)),
            `${library} with the lowest version the executable needs, in: ${depends.join(', ')}`);
    }
});

test('files: the program, its menu entry, icons, manual page, documents and the udev rule, nothing else', () => {
    const paths = run('dpkg-deb', ['--contents', PACKAGE]).stdout.split('\n')
        .filter((line) => line.startsWith('-')).map((line) => line.split(/\s+/).pop().replace(/^\.\//, '')).sort();
    const expected = [
        UDEV_RULE,
        `usr/bin/${NAME}`,
        DESKTOP_ENTRY,
        `usr/share/doc/${NAME}/changelog.gz`,
        `usr/share/doc/${NAME}/copyright`,
        ...ICON_SIZES.map((s) => `usr/share/icons/hicolor/${s}x${s}/apps/${NAME}.png`),
        `usr/share/man/man1/${NAME}.1.gz`,
    ].sort();
    assert.deepEqual(paths, expected);
});

test('desktop entry: valid, in the menu under the product name, starting the installed program with its icon', () => {
    const path = join(ROOT, DESKTOP_ENTRY);
    const validation = run('desktop-file-validate', [path]);
    assert.equal(validation.status, 0, validation.stdout + validation.stderr);
    assert.equal(validation.stdout + validation.stderr, '', 'no warnings or hints');
    const entry = Object.fromEntries(readFileSync(path, 'utf8').split('\n')
        .filter((line) => line.includes('=')).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));
    assert.equal(entry.Name, 'Pelinor 3');
    assert.equal(entry.Type, 'Application');
    assert.notEqual(entry.NoDisplay, 'true');
    const program = entry.Exec.split(' ')[0];
    assert.ok(readdirSync(join(ROOT, 'usr', 'bin')).includes(program), `${program} is installed in /usr/bin`);
    assert.ok(readdirSync(join(ROOT, 'usr/share/icons/hicolor/48x48/apps')).includes(`${entry.Icon}.png`), entry.Icon);
});

test('icons: every hicolor icon is a square PNG of the size its folder names', () => {
    for (const size of ICON_SIZES) {
        const bytes = readFileSync(join(ROOT, `usr/share/icons/hicolor/${size}x${size}/apps/${NAME}.png`));
        assert.deepEqual([...bytes.subarray(1, 4)], [...Buffer.from('PNG')], `${size}: PNG signature`);
        assert.equal(bytes.toString('ascii', 12, 16), 'IHDR');
        assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [size, size]);
    }
});

test('udev rule: accepted by udevadm verify where udev has it, else by the rule reader of the tests', (t) => {
    const path = join(ROOT, UDEV_RULE);
    const verify = run('udevadm', ['verify', '--help']);
    if (verify.status === 0) {
        const result = run('udevadm', ['verify', path]);
        assert.equal(result.status, 0, result.stdout + result.stderr);
    } else {
        t.diagnostic('this udevadm has no verify command: read by the rule reader of the tests');
        assert.ok(parseRules(readFileSync(path, 'utf8')).length > 0);
    }
});

// Runs a maintainer script in a mount namespace whose /run is empty, or holds the folder
// a running udev daemon keeps, with a udevadm that records its calls.
function udevadmCalls(script, args, udevRunning) {
    const fake = mkdtempSync(join(tmpdir(), 'pelinor3-udevadm-'));
    const log = join(fake, 'calls');
    writeFileSync(log, '');
    writeFileSync(join(fake, 'udevadm'), `#!/bin/sh\necho "$*" >> ${log}\n`);
    chmodSync(join(fake, 'udevadm'), 0o755);
    const inner = [
        'mount -t tmpfs none /run',
        udevRunning ? 'mkdir /run/udev' : 'true',
        `PATH=${fake}:/usr/bin:/bin ${join(CONTROL, script)} ${args}`,
    ].join(' && ');
    const result = run('unshare', ['--mount', 'sh', '-c', inner]);
    assert.equal(result.status, 0, result.stderr);
    return readFileSync(log, 'utf8').split('\n').filter(Boolean).map((call) => call.split(' ').slice(0, 2).join(' '));
}

test('maintainer scripts: udev rereads its rules when the package is installed or removed, where udev runs', (t) => {
    if (run('unshare', ['--mount', 'true']).status !== 0) {
        t.skip('needs a mount namespace (run as root)');
        return;
    }
    const reload = 'control --reload-rules';
    const cases = [
        ['postinst', 'configure', true, [reload, 'trigger --action=change']],
        ['postinst', 'configure', false, []],
        ['postinst', 'abort-upgrade', true, []],
        ['postrm', 'remove', true, [reload]],
        ['postrm', 'purge', true, [reload]],
        ['postrm', 'remove', false, []],
        ['postrm', 'upgrade', true, []],
    ];
    for (const [script, args, udevRunning, calls] of cases) {
        assert.deepEqual(udevadmCalls(script, args, udevRunning), calls, `${script} ${args}, udev running: ${udevRunning}`);
    }
});

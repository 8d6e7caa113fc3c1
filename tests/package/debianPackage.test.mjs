// The Debian package as a technician's machine receives it: its control data, its files, the
// desktop entry, the icons, the udev rule and the maintainer scripts. The package file and
// its expected version come from the environment (DEBIAN_PACKAGE, PACKAGE_VERSION).
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, constants, mkdtempSync, openSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { ReadStream } from 'node:tty';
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
// How long the installed program may take to start its simulated unit, and the unit to answer.
const kProgramStartMs = 60000;
const kUnitReplyMs = 5000;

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
    if (run('unshare', ['--mount', 'sh', '-c', 'mount -t tmpfs none /run']).status !== 0) {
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

// The installed program in a home of its own, so no setting of the user running the tests
// is read or changed; no display is needed.
function programEnvironment() {
    const home = mkdtempSync(join(tmpdir(), 'pelinor3-home-'));
    return { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'),
        XDG_CACHE_HOME: join(home, '.cache'), XDG_RUNTIME_DIR: home, QT_QPA_PLATFORM: 'offscreen' };
}

function installedProgram(args, environment = {}) {
    return run(join(ROOT, 'usr/bin', NAME), args, { env: { ...programEnvironment(), ...environment }, timeout: kProgramStartMs });
}

test('installed program: --help lists the options and says what the simulated unit is, with no display', () => {
    const result = installedProgram(['--help'], { QT_QPA_PLATFORM: '', DISPLAY: '', WAYLAND_DISPLAY: '' });
    assert.equal(result.status, 0, result.stderr);
    for (const option of ['--simulate', '--simulate=EN', '--verbose', '--help', '--version']) {
        assert.ok(result.stdout.includes(option), option);
    }
    assert.match(result.stdout, /simulated unit is a stand-in for a TR850/);
});

test('installed program: --version prints the package version', () => {
    const result = installedProgram(['--version'], { QT_QPA_PLATFORM: '', DISPLAY: '', WAYLAND_DISPLAY: '' });
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout, `${NAME} ${VERSION}\n`);
});

test('installed program: an unknown option is refused with the usage and a pointer to --help, with no display', () => {
    for (const [argument, refusal] of [['--simulate=FR', "the simulated unit's firmware is IT or EN, not FR"], ['--bogus', 'unknown option --bogus']]) {
        const result = installedProgram([argument], { QT_QPA_PLATFORM: '', DISPLAY: '', WAYLAND_DISPLAY: '' });
        assert.equal(result.status, 2, argument);
        assert.equal(result.stdout, '', argument);
        assert.equal(result.stderr, `pelinor3: ${refusal}\nUsage: pelinor3 [--simulate[=IT|=EN]] [--offline FILE] [--verbose] [-h|--help] [--version]\nTry 'pelinor3 --help' for more.\n`, argument);
    }
});

// Resolves with the first match of `pattern` in what `stream` delivers, or rejects after `ms`.
function waitFor(stream, pattern, ms, what) {
    return new Promise((resolve, reject) => {
        let text = '';
        const timer = setTimeout(() => {
            stream.off('data', onData);
            reject(new Error(`no ${what} within ${ms} ms; got: ${JSON.stringify(text)}`));
        }, ms);
        function onData(chunk) {
            text += chunk.toString('latin1');
            const match = pattern.exec(text);
            if (match) {
                clearTimeout(timer);
                stream.off('data', onData);
                resolve(match);
            }
        }
        stream.on('data', onData);
    });
}

test('installed program: --simulate starts a simulated unit that answers a command frame on its port, printing no debug lines', async (t) => {
    const program = spawn(join(ROOT, 'usr/bin', NAME), ['--simulate'], { env: programEnvironment() });
    const exited = new Promise((resolve) => program.on('exit', resolve));
    let errors = '';
    program.stderr.on('data', (chunk) => {
        errors += chunk.toString('utf8');
    });
    t.after(async () => {
        program.kill();
        await exited;
    });
    const [, port] = await waitFor(program.stdout, /Simulated TR850 with Italian firmware on (\S+)\n/, kProgramStartMs,
        'line naming the simulated unit\'s port');
    const fd = openSync(port, constants.O_RDWR | constants.O_NOCTTY);
    const terminal = new ReadStream(fd);
    t.after(() => terminal.destroy());
    const reply = waitFor(terminal, /COMANDO \[ON\] ESEGUITO/, kUnitReplyMs, 'reply to ON 1');
    writeFileSync(fd, '\x1bcommandON 1\r\n');
    await reply;
    assert.doesNotMatch(errors, /tr850\.\w+: /, 'debug lines are printed only with --verbose');
});

// Where the program keeps what it keeps, as the code names those places.
test('manual page: the options, and every file the program keeps under FILES', () => {
    const page = run('gzip', ['-dc', join(ROOT, `usr/share/man/man1/${NAME}.1.gz`)]).stdout;
    const synopsis = page.slice(page.indexOf('.SH SYNOPSIS'), page.indexOf('.SH DESCRIPTION'));
    for (const option of ['simulate', 'offline', 'verbose', 'help', 'version']) {
        assert.ok(synopsis.includes(`\\-\\-${option}`), option);
    }
    const files = page.slice(page.indexOf('.SH FILES'));
    for (const path of ['~/.config/dravik.tr850/pelinor.3.0.conf', '~/.local/share/pelinor3/pages/',
        '~/.local/share/pelinor3/commissioning-job.json', '~/.local/share/pelinor3/upgrade-backups/', `/${UDEV_RULE}`]) {
        assert.ok(files.includes(`.I ${path}\n`), path);
    }
});

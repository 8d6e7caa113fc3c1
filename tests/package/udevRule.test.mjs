// The udev rule of the package, run over described devices: the unit and both bootloader
// identities are kept from ModemManager and opened to the user at the seat; nothing else is.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { applyRules, parseRules } from './udevRules.mjs';

// The rule as the build writes it, from the unit's USB identifiers; ctest names the file.
const RULE_FILE = process.env.UDEV_RULE_FILE;
if (!RULE_FILE) {
    throw new Error('UDEV_RULE_FILE names no udev rule: run this test through ctest, after the build');
}

// A USB CDC ACM serial port as the kernel shows it: the tty, its USB interface, the USB device.
function usbSerialPort(vendor, product) {
    const usbDevice = {
        subsystem: 'usb', kernel: '1-2', driver: 'usb',
        attributes: { idVendor: vendor, idProduct: product },
        properties: { DEVTYPE: 'usb_device', MAJOR: '189' },
        parent: { subsystem: 'usb', kernel: 'usb1', driver: 'usb', attributes: { idVendor: '1d6b', idProduct: '0002' } },
    };
    const usbInterface = {
        subsystem: 'usb', kernel: '1-2:1.0', driver: 'cdc_acm',
        attributes: { bInterfaceClass: '02' }, properties: { DEVTYPE: 'usb_interface' }, parent: usbDevice,
    };
    const tty = { subsystem: 'tty', kernel: 'ttyACM0', attributes: {}, properties: { MAJOR: '166' }, parent: usbInterface };
    return { tty, usbInterface, usbDevice };
}

const ONBOARD_SERIAL = {
    subsystem: 'tty', kernel: 'ttyS0', driver: 'serial8250', attributes: {}, properties: { MAJOR: '4' },
    parent: { subsystem: 'platform', kernel: 'serial8250', attributes: {} },
};

const rules = parseRules(readFileSync(RULE_FILE, 'utf8'));

function outcome(device, action = 'add') {
    const { properties, tags } = applyRules(rules, device, action);
    return { ignored: properties.ID_MM_DEVICE_IGNORE === '1', uaccess: tags.has('uaccess') };
}

test('the serial port of the unit and of both bootloaders: ModemManager ignores it, the seat user may open it', () => {
    for (const [what, vendor, product] of [['unit', '1a6a', '2001'], ['bootloader', '1a6a', '2020'],
        ['bootloader, second identity', '1f55', '0004']]) {
        for (const action of ['add', 'change', 'bind']) {
            assert.deepEqual(outcome(usbSerialPort(vendor, product).tty, action), { ignored: true, uaccess: true },
                `${what} ${vendor}:${product} on ${action}`);
        }
    }
});

test('the USB device and interface above the port are ignored by ModemManager, with no device node opened', () => {
    const { usbDevice, usbInterface } = usbSerialPort('1a6a', '2001');
    assert.deepEqual(outcome(usbDevice), { ignored: true, uaccess: false });
    assert.deepEqual(outcome(usbInterface), { ignored: true, uaccess: false });
});

test('other devices are left alone', () => {
    const cases = [
        ['same vendor, another product', usbSerialPort('1a6a', '2002').tty],
        ['the two identities mixed up', usbSerialPort('1f55', '2001').tty],
        ['a bootloader product under the other vendor', usbSerialPort('1a6a', '0004').tty],
        ['another maker\'s USB serial port', usbSerialPort('2341', '0043').tty],
        ['an on-board serial port', ONBOARD_SERIAL],
    ];
    for (const [what, device] of cases) {
        assert.deepEqual(outcome(device), { ignored: false, uaccess: false }, what);
    }
});

test('a unit being removed is left alone', () => {
    assert.deepEqual(outcome(usbSerialPort('1a6a', '2001').tty, 'remove'), { ignored: false, uaccess: false });
});

test('the rule reader refuses what udev would refuse, naming the line', () => {
    const cases = [
        ['SUBSYSTEM=="tty", TAG+="uaccess', /line 1: cannot read/],
        ['SUBSYSTEM=="tty" TAG+="uaccess"', /line 1: cannot read/],
        ['\nSUBSYSTEMZ=="tty", TAG+="uaccess"', /line 2: unknown key SUBSYSTEMZ/],
        ['ATTRS{idVendor}="1a6a"', /line 1: ATTRS can only be compared/],
        ['GOTO=="end"\nLABEL="end"', /line 1: GOTO can only be assigned/],
        ['ENV="1"', /line 1: ENV needs an attribute/],
        ['SUBSYSTEM{x}=="tty"', /line 1: SUBSYSTEM takes no attribute/],
        ['LABEL="end"\nACTION=="remove", GOTO="end"', /line 2: GOTO "end" has no LABEL after it/],
        ['ACTION=="add", \\', /line 1: the file ends inside a continued line/],
    ];
    for (const [text, message] of cases) {
        assert.throws(() => parseRules(text), message, JSON.stringify(text));
    }
});

test('the rule reader follows udev in continued lines, patterns and jumps', () => {
    const read = parseRules([
        '# a comment',
        'KERNEL=="ttyACM[0-9]*|ttyUSB*", \\',
        '  ENV{SEEN}="1"',
        'ENV{SEEN}!="1", GOTO="end"',
        'TAG+="reached"',
        'LABEL="end"',
    ].join('\n'));
    assert.deepEqual(read.map((r) => r.line), [2, 4, 5, 6]);
    const run = (kernel) => applyRules(read, { subsystem: 'tty', kernel, attributes: {}, properties: {} }, 'add');
    assert.equal(run('ttyACM12').tags.has('reached'), true);
    assert.equal(run('ttyUSB0').tags.has('reached'), true);
    assert.equal(run('ttyS0').tags.has('reached'), false);
});

// The drawn images must be files that any decoder reads: checked here with independent
// decoders (zlib's own CRC and inflate for PNG, a plain LZW decoder for GIF).
import test from 'node:test';
import assert from 'node:assert/strict';
import { crc32, inflateSync } from 'node:zlib';
import { encodePng } from '../../resources/tools/png.mjs';
import { encodeGif } from '../../resources/tools/gif.mjs';
import { APP_ICON_SIZES, IMAGES, appIcon } from '../../resources/tools/images.mjs';

function readPng(bytes) {
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const chunks = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('ascii', at + 4, at + 8);
        const data = bytes.subarray(at + 8, at + 8 + length);
        assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)), `CRC of ${type}`);
        chunks.push({ type, data });
        at += 12 + length;
    }
    assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'IDAT', 'IEND']);
    const width = chunks[0].data.readUInt32BE(0);
    const height = chunks[0].data.readUInt32BE(4);
    const rows = inflateSync(chunks[1].data);
    assert.equal(rows.length, height * (width * 4 + 1));
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++) {
        assert.equal(rows[y * (width * 4 + 1)], 0, 'filter type');
        rows.copy(rgba, y * width * 4, y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1));
    }
    return { width, height, rgba };
}

function lzwDecode(minCodeSize, data) {
    const clear = 1 << minCodeSize;
    const end = clear + 1;
    let size = minCodeSize + 1;
    let dict = [];
    const reset = () => {
        dict = Array.from({ length: clear + 2 }, (_, i) => [i]);
        size = minCodeSize + 1;
    };
    reset();
    const out = [];
    let previous = null;
    let bit = 0;
    for (;;) {
        let code = 0;
        for (let i = 0; i < size; i++, bit++) {
            code |= ((data[bit >> 3] >> (bit & 7)) & 1) << i;
        }
        if (code === clear) {
            reset();
            previous = null;
            continue;
        }
        if (code === end) {
            return out;
        }
        let entry;
        if (code < dict.length) {
            entry = dict[code];
            if (previous) {
                dict.push([...previous, entry[0]]);
            }
        } else {
            entry = [...previous, previous[0]];
            dict.push(entry);
        }
        out.push(...entry);
        previous = entry;
        if (dict.length === 1 << size && size < 12) {
            size++;
        }
    }
}

function readGif(bytes) {
    assert.equal(bytes.toString('ascii', 0, 6), 'GIF89a');
    const width = bytes.readUInt16LE(6);
    const height = bytes.readUInt16LE(8);
    const flags = bytes[10];
    let at = 13 + (flags & 0x80 ? 3 * (1 << ((flags & 7) + 1)) : 0);
    const frames = [];
    let loops = false;
    while (bytes[at] !== 0x3b) {
        if (bytes[at] === 0x21) {
            loops ||= bytes.toString('ascii', at + 3, at + 14) === 'NETSCAPE2.0';
            at += 2;
            while (bytes[at] !== 0) {
                at += bytes[at] + 1;
            }
            at++;
        } else {
            assert.equal(bytes[at], 0x2c, `block at ${at}`);
            const w = bytes.readUInt16LE(at + 5);
            const h = bytes.readUInt16LE(at + 7);
            at += 10;
            const minCodeSize = bytes[at++];
            const data = [];
            while (bytes[at] !== 0) {
                data.push(...bytes.subarray(at + 1, at + 1 + bytes[at]));
                at += bytes[at] + 1;
            }
            at++;
            const pixels = lzwDecode(minCodeSize, data);
            assert.equal(pixels.length, w * h);
            frames.push(pixels);
        }
        assert.ok(at < bytes.length, 'the file ends with its trailer');
    }
    return { width, height, frames, loops };
}

test('PNG writer: pixels come back as written', () => {
    const rgba = Uint8Array.from({ length: 3 * 2 * 4 }, (_, i) => (i * 37) % 256);
    const decoded = readPng(encodePng(3, 2, rgba));
    assert.deepEqual([decoded.width, decoded.height], [3, 2]);
    assert.deepEqual([...decoded.rgba], [...rgba]);
});

test('PNG writer refuses pixel data of the wrong size', () => {
    assert.throws(() => encodePng(2, 2, new Uint8Array(15)), /expected 16/);
});

test('GIF writer: every frame comes back as written, also past many clear codes', () => {
    const width = 40;
    const height = 30;
    const frames = [0, 1, 2].map((f) => Array.from({ length: width * height }, (_, i) => (i * 7 + f) % 256));
    const decoded = readGif(encodeGif({ width, height, palette: [[0, 0, 0]], transparentIndex: 0, delayCs: 5, frames }));
    assert.deepEqual([decoded.width, decoded.height, decoded.loops], [width, height, true]);
    assert.deepEqual(decoded.frames, frames);
});

const SIZES = {
    'img/logo21.png': [200, 64],
    'img/icon-radio-unchecked.png': [14, 14],
    'img/icon-radio-checked.png': [14, 14],
    'img/ajax-loader.gif': [31, 31],
};

for (const [file, draw] of IMAGES) {
    test(`${file} is a readable image of the expected size`, () => {
        const bytes = draw();
        const image = file.endsWith('.gif') ? readGif(bytes) : readPng(bytes);
        assert.deepEqual([image.width, image.height], SIZES[file]);
        if (file.endsWith('.gif')) {
            assert.ok(image.frames.length > 1 && image.loops, 'animated and looping');
            assert.notDeepEqual(image.frames[0], image.frames[1]);
        }
    });
}

test('the two select markers differ', () => {
    const draw = Object.fromEntries(IMAGES);
    assert.notDeepEqual(readPng(draw['img/icon-radio-checked.png']()).rgba, readPng(draw['img/icon-radio-unchecked.png']()).rgba);
});

test('the application icon is a readable square image at every size, opaque at its centre', () => {
    for (const size of APP_ICON_SIZES) {
        const image = readPng(appIcon(size));
        assert.deepEqual([image.width, image.height], [size, size]);
        const centre = (Math.floor(size / 2) * size + Math.floor(size / 2)) * 4;
        assert.equal(image.rgba[centre + 3], 255, `${size}x${size}`);
        assert.equal(image.rgba[3], 0, `${size}x${size}: transparent corner`);
    }
});

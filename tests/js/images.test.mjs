// The drawn images must be files that a decoder reads, of the sizes the pages give them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createCanvas, loadImage } from '@napi-rs/canvas';
import omggif from 'omggif';
import { APP_ICON_SIZES, IMAGES, appIcon } from '../../resources/tools/images.mjs';

async function readPng(bytes) {
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const image = await loadImage(bytes);
    const ctx = createCanvas(image.width, image.height).getContext('2d');
    ctx.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, rgba: ctx.getImageData(0, 0, image.width, image.height).data };
}

function readGif(bytes) {
    const reader = new omggif.GifReader(new Uint8Array(bytes));
    const frames = Array.from({ length: reader.numFrames() }, (_, i) => {
        const rgba = new Uint8Array(reader.width * reader.height * 4);
        reader.decodeAndBlitFrameRGBA(i, rgba);
        return rgba;
    });
    return { width: reader.width, height: reader.height, frames, loops: reader.loopCount() === 0 };
}

const SIZES = {
    'img/logo21.png': [200, 64],
    'img/icon-radio-unchecked.png': [14, 14],
    'img/icon-radio-checked.png': [14, 14],
    'img/ajax-loader.gif': [31, 31],
};

for (const [file, draw] of IMAGES) {
    test(`${file} is a readable image of the expected size`, async () => {
        const bytes = draw();
        const image = file.endsWith('.gif') ? readGif(bytes) : await readPng(bytes);
        assert.deepEqual([image.width, image.height], SIZES[file]);
        if (file.endsWith('.gif')) {
            assert.ok(image.frames.length > 1 && image.loops, 'animated and looping');
            assert.notDeepEqual(image.frames[0], image.frames[1]);
        }
    });
}

test('the two select markers differ', async () => {
    const draw = Object.fromEntries(IMAGES);
    const checked = await readPng(draw['img/icon-radio-checked.png']());
    const unchecked = await readPng(draw['img/icon-radio-unchecked.png']());
    assert.notDeepEqual(checked.rgba, unchecked.rgba);
});

test('the application icon is a readable square image at every size, opaque at its centre, with shaded edges', async () => {
    for (const size of APP_ICON_SIZES) {
        const image = await readPng(appIcon(size));
        assert.deepEqual([image.width, image.height], [size, size]);
        const centre = (Math.floor(size / 2) * size + Math.floor(size / 2)) * 4;
        assert.equal(image.rgba[centre + 3], 255, `${size}x${size}`);
        assert.equal(image.rgba[3], 0, `${size}x${size}: transparent corner`);
        assert.ok(image.rgba.some((v, i) => i % 4 === 3 && v > 0 && v < 255), `${size}x${size}: anti-aliased`);
    }
});

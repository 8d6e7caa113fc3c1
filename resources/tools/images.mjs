// The bundle's own images, drawn on a canvas.
import { createCanvas } from '@napi-rs/canvas';
import omggif from 'omggif';
import { addText, textWidth } from './font.mjs';

const BLUE = '#007bc5';
const DARK = '#333333';
const WHITE = '#ffffff';

// Fills the shape that `addShape(context)` adds to a path. The shape is drawn four times larger
// without anti-aliasing and scaled down onto the picture, so an edge pixel takes the share of
// its 4x4 points inside the shape: the canvas's own anti-aliasing is coarser on small curves.
function fillPath(ctx, colour, addShape) {
    const { width, height } = ctx.canvas;
    const large = createCanvas(4 * width, 4 * height).getContext('2d');
    large.antialias = 'none';
    large.scale(4, 4);
    addShape(large);
    large.fillStyle = colour;
    large.fill();
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(large.canvas, 0, 0, width, height);
}

// A ring between two radii, or the arc of one between two angles (radians, 0 pointing right,
// growing clockwise).
function addRing(ctx, cx, cy, inner, outer, from = 0, to = 2 * Math.PI) {
    ctx.arc(cx, cy, outer, from, to);
    ctx.arc(cx, cy, inner, to, from, true);
    ctx.closePath();
}

// The signal badge: a blue rounded square with a transmitter dot and two waves, drawn on a
// 56-unit grid scaled to `size` pixels with its top left corner at (x, y). The waves keep at
// least 1.25 pixels of width, so they still show at menu icon sizes.
function signalBadge(ctx, x, y, size) {
    const at = (v) => (v * size) / 56;
    const wave = Math.max(at(3), 1.25);
    fillPath(ctx, BLUE, (c) => c.roundRect(x, y, size, size, at(10)));
    fillPath(ctx, WHITE, (c) => c.arc(x + at(28), y + at(42), at(4), 0, 2 * Math.PI));
    for (const radius of [12, 21]) {
        fillPath(ctx, WHITE, (c) => addRing(c, x + at(28), y + at(42), at(radius) - wave, at(radius), (-3 * Math.PI) / 4, -Math.PI / 4));
    }
}

function png(width, height, draw) {
    const canvas = createCanvas(width, height);
    draw(canvas.getContext('2d'));
    return canvas.toBuffer('image/png');
}

// Logo of the side column: the signal badge and the maker's name over the model name.
const logo = () =>
    png(200, 64, (ctx) => {
        signalBadge(ctx, 2, 4, 56);
        fillPath(ctx, DARK, (c) => addText(c, 'DRAVIK', 68, 10, 3.5));
        const model = 'TR850';
        fillPath(ctx, BLUE, (c) => addText(c, model, 68 + textWidth('DRAVIK', 3.5) - textWidth(model, 3), 40, 3));
    });

// The round select markers: 14x14, a light disc with a grey rim, a blue dot when checked.
const radioMarker = (checked) =>
    png(14, 14, (ctx) => {
        fillPath(ctx, '#fafafa', (c) => c.arc(7, 7, 6.5, 0, 2 * Math.PI));
        fillPath(ctx, '#888888', (c) => addRing(c, 7, 7, 5.5, 6.5));
        if (checked) {
            fillPath(ctx, BLUE, (c) => c.arc(7, 7, 3.5, 0, 2 * Math.PI));
        }
    });

// The busy spinner: 31x31, twelve spokes whose shade runs round in twelve frames, 80 ms each.
// A GIF pixel is a spoke's shade or transparent, so the spokes are drawn without anti-aliasing.
function spinner() {
    const size = 31;
    const spokes = 12;
    const centre = size / 2;
    // index 0 is transparent; index k (1..spokes) is the shade of a spoke k-1 steps behind the
    // head; the GIF writer takes a palette of a power of two colours, so three more fill it up
    const shades = Array.from({ length: spokes }, (_, k) => Math.round(40 + (200 * k) / (spokes - 1)));
    const palette = [0xffffff, ...shades.map((s) => s * 0x10101), 0, 0, 0];
    const canvas = createCanvas(size, size);
    const ctx = canvas.getContext('2d');
    ctx.antialias = 'none';
    ctx.lineWidth = 3.4;
    ctx.lineCap = 'round';
    const buffer = Buffer.alloc(64 * 1024); // more than twelve frames of 12-bit codes
    const gif = new omggif.GifWriter(buffer, size, size, { palette, loop: 0 });
    for (let f = 0; f < spokes; f++) {
        ctx.clearRect(0, 0, size, size);
        for (let s = 0; s < spokes; s++) {
            const angle = (2 * Math.PI * s) / spokes - Math.PI / 2;
            const shade = shades[(f - s + spokes) % spokes];
            ctx.strokeStyle = `rgb(${shade}, ${shade}, ${shade})`;
            ctx.beginPath();
            ctx.moveTo(centre + 7 * Math.cos(angle), centre + 7 * Math.sin(angle));
            ctx.lineTo(centre + 13 * Math.cos(angle), centre + 13 * Math.sin(angle));
            ctx.stroke();
        }
        const rgba = ctx.getImageData(0, 0, size, size).data;
        const index = Uint8Array.from({ length: size * size }, (_, i) => (rgba[4 * i + 3] ? 1 + shades.indexOf(rgba[4 * i]) : 0));
        gif.addFrame(0, 0, size, size, index, { delay: 8, transparent: 0, disposal: 2 });
    }
    return buffer.subarray(0, gif.end());
}

// Path relative to the bundle root, and a function that draws the file's bytes.
export const IMAGES = [
    ['img/logo21.png', logo],
    ['img/icon-radio-unchecked.png', () => radioMarker(false)],
    ['img/icon-radio-checked.png', () => radioMarker(true)],
    ['img/ajax-loader.gif', spinner],
];

// The application icon, for the desktop's menu and windows: the signal badge alone, with a
// margin of one sixteenth so it sits like the other icons of the theme.
export const APP_ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256];

export const appIcon = (size) => png(size, size, (ctx) => signalBadge(ctx, size / 16, size / 16, size - size / 8));

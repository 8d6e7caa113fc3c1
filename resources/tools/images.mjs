// The bundle's own images, drawn from shapes.
import { Canvas, arc, capsule, circle, ring, roundedRect } from './raster.mjs';
import { textShape, textWidth } from './font.mjs';
import { encodePng } from './png.mjs';
import { encodeGif } from './gif.mjs';

const BLUE = [0, 123, 197];
const DARK = [51, 51, 51];
const WHITE = [255, 255, 255];

// The signal badge: a blue rounded square with a transmitter dot and two waves, drawn on a
// 56-unit grid scaled to `size` pixels with its top left corner at (x, y). The waves keep at
// least 1.25 pixels of width, so they still show at menu icon sizes.
function signalBadge(c, x, y, size) {
    const unit = size / 56;
    const at = (v) => v * unit;
    const wave = Math.max(at(3), 1.25);
    c.fill(roundedRect(x, y, x + size, y + size, at(10)), BLUE);
    c.fill(circle(x + at(28), y + at(42), at(4)), WHITE);
    for (const radius of [12, 21]) {
        c.fill(arc(x + at(28), y + at(42), at(radius) - wave, at(radius), (-3 * Math.PI) / 4, -Math.PI / 4), WHITE);
    }
}

// Logo of the side column: the signal badge and the maker's name over the model name.
function logo() {
    const width = 200;
    const height = 64;
    const c = new Canvas(width, height);
    signalBadge(c, 2, 4, 56);
    c.fill(textShape('DRAVIK', 68, 10, 3.5), DARK);
    const model = 'TR850';
    c.fill(textShape(model, 68 + textWidth('DRAVIK', 3.5) - textWidth(model, 3), 40, 3), BLUE);
    return encodePng(width, height, c.rgba);
}

// The round select markers: 14x14, a light disc with a grey rim, a blue dot when checked.
function radioMarker(checked) {
    const c = new Canvas(14, 14);
    c.fill(circle(7, 7, 6.5), [250, 250, 250]);
    c.fill(ring(7, 7, 5.5, 6.5), [136, 136, 136]);
    if (checked) {
        c.fill(circle(7, 7, 3.5), BLUE);
    }
    return encodePng(14, 14, c.rgba);
}

// The busy spinner: 31x31, twelve spokes whose shade runs round in twelve frames.
function spinner() {
    const size = 31;
    const spokes = 12;
    const centre = size / 2;
    // index 0 is transparent; index k (1..spokes) is the shade of a spoke k-1 steps behind the head
    const palette = [[255, 255, 255]];
    for (let k = 0; k < spokes; k++) {
        const shade = Math.round(40 + (200 * k) / (spokes - 1));
        palette.push([shade, shade, shade]);
    }
    const shapes = [];
    for (let s = 0; s < spokes; s++) {
        const angle = (2 * Math.PI * s) / spokes - Math.PI / 2;
        const cos = Math.cos(angle);
        const sin = Math.sin(angle);
        shapes.push(capsule(centre + 7 * cos, centre + 7 * sin, centre + 13 * cos, centre + 13 * sin, 3.4));
    }
    const frames = [];
    for (let f = 0; f < spokes; f++) {
        const frame = new Array(size * size).fill(0);
        for (let y = 0; y < size; y++) {
            for (let x = 0; x < size; x++) {
                const s = shapes.findIndex((inside) => inside(x + 0.5, y + 0.5));
                if (s >= 0) {
                    frame[y * size + x] = 1 + ((f - s + spokes) % spokes);
                }
            }
        }
        frames.push(frame);
    }
    return encodeGif({ width: size, height: size, palette, transparentIndex: 0, delayCs: 8, frames });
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

export function appIcon(size) {
    const c = new Canvas(size, size);
    const margin = size / 16;
    signalBadge(c, margin, margin, size - 2 * margin);
    return encodePng(size, size, c.rgba);
}

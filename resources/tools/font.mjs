// 5x7 block letters for the few words drawn into the bundle's images.
const GLYPHS = {
    A: ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    D: ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    I: ['11111', '00100', '00100', '00100', '00100', '00100', '11111'],
    K: ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    R: ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    T: ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    V: ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    0: ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
    5: ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
    8: ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
};

// Adds the dots of `text` to the current path of `ctx`, its top left corner at (x0, y0), each
// font dot `dot` pixels; one path, so the dots of a letter join without seams.
export function addText(ctx, text, x0, y0, dot) {
    [...text].forEach((letter, index) => {
        const glyph = GLYPHS[letter];
        if (!glyph) {
            throw new Error(`No glyph for "${letter}"`);
        }
        glyph.forEach((row, y) => {
            [...row].forEach((bit, x) => {
                if (bit === '1') {
                    ctx.rect(x0 + (index * 6 + x) * dot, y0 + y * dot, dot, dot);
                }
            });
        });
    });
}

export function textWidth(text, dot) {
    return text.length * 6 * dot - dot;
}

// Minimal animated GIF writer: one global palette, looping, one transparent index.
// The image data is LZW-coded with a clear code every few pixels, so every code stays
// 9 bits wide; the files are larger than fully compressed ones but trivially correct,
// which is what matters for a 31x31 spinner.

const CODES_PER_RUN = 250; // below the 254 codes after which a decoder widens to 10 bits

function lzwData(indices) {
    const clear = 256;
    const end = 257;
    const bytes = [];
    let acc = 0;
    let bits = 0;
    const put = (code) => {
        acc |= code << bits;
        bits += 9;
        while (bits >= 8) {
            bytes.push(acc & 0xff);
            acc >>>= 8;
            bits -= 8;
        }
    };
    for (let i = 0; i < indices.length; i++) {
        if (i % CODES_PER_RUN === 0) {
            put(clear);
        }
        put(indices[i]);
    }
    put(end);
    if (bits > 0) {
        bytes.push(acc & 0xff);
    }
    const out = [8]; // minimum code size
    for (let i = 0; i < bytes.length; i += 255) {
        const block = bytes.slice(i, i + 255);
        out.push(block.length, ...block);
    }
    out.push(0);
    return out;
}

// palette: array of up to 256 [r, g, b]; frames: arrays of width * height palette indices.
export function encodeGif({ width, height, palette, transparentIndex, delayCs, frames }) {
    if (palette.length > 256) {
        throw new Error(`GIF palette has ${palette.length} colours, at most 256 fit`);
    }
    const out = [];
    const word = (v) => out.push(v & 0xff, (v >> 8) & 0xff);
    out.push(...Buffer.from('GIF89a', 'ascii'));
    word(width);
    word(height);
    out.push(0xf7, 0, 0); // global palette of 256 entries, 8 bits per colour
    for (let i = 0; i < 256; i++) {
        out.push(...(palette[i] || [0, 0, 0]));
    }
    out.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0', 'ascii'), 3, 1, 0, 0, 0); // loop forever
    for (const frame of frames) {
        if (frame.length !== width * height) {
            throw new Error(`GIF frame has ${frame.length} pixels, expected ${width * height}`);
        }
        // graphic control: restore to background after each frame, transparency on
        out.push(0x21, 0xf9, 4, (2 << 2) | 1);
        word(delayCs);
        out.push(transparentIndex, 0);
        out.push(0x2c);
        word(0);
        word(0);
        word(width);
        word(height);
        out.push(0);
        out.push(...lzwData(frame));
    }
    out.push(0x3b);
    return Buffer.from(out);
}

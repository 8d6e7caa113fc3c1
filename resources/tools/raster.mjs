// Tiny anti-aliased rasteriser: shapes are coverage tests sampled 4x4 per pixel and
// composited over an RGBA canvas.

const SAMPLES = 4;

export class Canvas {
    constructor(width, height) {
        this.width = width;
        this.height = height;
        this.rgba = new Uint8Array(width * height * 4);
    }

    // inside(x, y) tells whether a point (in pixels, origin top left) is in the shape.
    fill(inside, [r, g, b, a = 1]) {
        for (let py = 0; py < this.height; py++) {
            for (let px = 0; px < this.width; px++) {
                let hits = 0;
                for (let sy = 0; sy < SAMPLES; sy++) {
                    for (let sx = 0; sx < SAMPLES; sx++) {
                        if (inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)) {
                            hits++;
                        }
                    }
                }
                if (hits > 0) {
                    this.blend(px, py, [r, g, b], (a * hits) / (SAMPLES * SAMPLES));
                }
            }
        }
    }

    blend(px, py, [r, g, b], alpha) {
        const i = (py * this.width + px) * 4;
        const d = this.rgba;
        const below = d[i + 3] / 255;
        const outA = alpha + below * (1 - alpha);
        const mix = (src, dst) => Math.round((src * alpha + dst * below * (1 - alpha)) / outA);
        d[i] = mix(r, d[i]);
        d[i + 1] = mix(g, d[i + 1]);
        d[i + 2] = mix(b, d[i + 2]);
        d[i + 3] = Math.round(outA * 255);
    }
}

export const circle = (cx, cy, radius) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2;

export const ring = (cx, cy, inner, outer) => (x, y) => {
    const d2 = (x - cx) ** 2 + (y - cy) ** 2;
    return d2 <= outer ** 2 && d2 >= inner ** 2;
};

export const roundedRect = (x0, y0, x1, y1, radius) => (x, y) => {
    if (x < x0 || x > x1 || y < y0 || y > y1) {
        return false;
    }
    const cx = Math.min(Math.max(x, x0 + radius), x1 - radius);
    const cy = Math.min(Math.max(y, y0 + radius), y1 - radius);
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2;
};

// A line segment with round ends, `width` thick.
export const capsule = (x0, y0, x1, y1, width) => (x, y) => {
    const dx = x1 - x0;
    const dy = y1 - y0;
    const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
    return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (width / 2) ** 2;
};

// An arc of a ring between two angles (radians, 0 pointing right, growing clockwise).
export const arc = (cx, cy, inner, outer, from, to) => (x, y) => {
    const angle = Math.atan2(y - cy, x - cx);
    return ring(cx, cy, inner, outer)(x, y) && angle >= from && angle <= to;
};

// Name-style backgrounds R1..R100 (and ANDROID_R1..ANDROID_R100): opaque row
// backgrounds behind an avatar, a name and a mood line. Ten pattern families
// of ten colours each: style n uses family (n - 1) / 10 and colour (n - 1) % 10.
// The left part, where the name is written, stays pale; the decoration grows
// towards the right.
import { svgDoc, linearGradient, radialGradient, hsl, fmt, rng, mix } from './lib.mjs';

const HUES = [350, 15, 40, 85, 150, 180, 205, 235, 265, 315];

function fadeMask(id, W, H, from = 0.12, to = 1) {
  return (
    linearGradient(`${id}f`, [[0, '#ffffff', from], [0.35, '#ffffff', from + (to - from) * 0.35], [1, '#ffffff', to]], 0, 0, 1, 0) +
    `<mask id="${id}m" maskUnits="userSpaceOnUse" x="0" y="0" width="${W}" height="${H}"><rect width="${W}" height="${H}" fill="url(#${id}f)"/></mask>`
  );
}

function base(id, W, H, c1, c2) {
  return {
    defs: linearGradient(`${id}b`, [[0, c1], [1, c2]], 0, 0, 1, 0.25),
    body: `<rect width="${W}" height="${H}" fill="url(#${id}b)"/>`,
  };
}

function heartPath(x, y, s) {
  const k = s / 10;
  const p = (dx, dy) => `${fmt(x + dx * k)} ${fmt(y + dy * k)}`;
  return `M${p(0, 3)}C${p(-1, 0)} ${p(-5, -1)} ${p(-5, 2)}C${p(-5, 5)} ${p(-1, 7)} ${p(0, 9)}C${p(1, 7)} ${p(5, 5)} ${p(5, 2)}C${p(5, -1)} ${p(1, 0)} ${p(0, 3)}Z`;
}

function sparklePath(x, y, r) {
  const q = r * 0.22;
  return `M${fmt(x)} ${fmt(y - r)}Q${fmt(x + q)} ${fmt(y - q)} ${fmt(x + r)} ${fmt(y)}Q${fmt(x + q)} ${fmt(y + q)} ${fmt(x)} ${fmt(y + r)}Q${fmt(x - q)} ${fmt(y + q)} ${fmt(x - r)} ${fmt(y)}Q${fmt(x - q)} ${fmt(y - q)} ${fmt(x)} ${fmt(y - r)}Z`;
}

// Fraction 0..1 of the width; decorations are denser and stronger to the right.
const weight = (x, W) => Math.min(1, Math.max(0, (x / W - 0.15) / 0.85));

const families = [
  // Silk: a soft two-tone gradient with a glossy band.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.75, 0.95), hsl(hue + 25, 0.8, 0.84));
    const defs = b.defs + linearGradient(`${id}s`, [[0, '#ffffff', 0.7], [0.5, '#ffffff', 0.1], [1, '#ffffff', 0]], 0, 0, 0, 1);
    let body = b.body;
    body += `<path d="M${W * 0.45} 0C${W * 0.6} ${H * 0.7} ${W * 0.8} ${H * 0.9} ${W} ${H * 0.55}V0Z" fill="${hsl(hue + 25, 0.8, 0.9)}" opacity="0.7"/>`;
    body += `<path d="M${W * 0.62} ${H}C${W * 0.75} ${H * 0.55} ${W * 0.9} ${H * 0.45} ${W} ${H * 0.6}V${H}Z" fill="${hsl(hue - 10, 0.7, 0.86)}" opacity="0.8"/>`;
    body += `<rect width="${W}" height="${H * 0.5}" fill="url(#${id}s)"/>`;
    return { defs, body };
  },
  // Dots: a halftone of dots growing to the right.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.7, 0.96), hsl(hue, 0.75, 0.88));
    let body = b.body;
    const step = 11;
    for (let x = step / 2; x < W; x += step) {
      for (let row = 0, y = step / 2; y < H + step; y += step * 0.87, row++) {
        const xx = x + (row % 2 ? step / 2 : 0);
        const rad = 0.4 + 3.2 * weight(xx, W);
        if (rad > 0.6) body += `<circle cx="${fmt(xx)}" cy="${fmt(y)}" r="${fmt(rad)}" fill="${hsl(hue + 10, 0.75, 0.72)}" opacity="0.55"/>`;
      }
    }
    return { defs: b.defs, body };
  },
  // Stripes: fine diagonal stripes fading in from the left.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.7, 0.95), hsl(hue + 15, 0.75, 0.87));
    const defs = b.defs + fadeMask(id, W, H, 0.05, 1);
    let lines = '';
    for (let x = -H; x < W + H; x += 9) lines += `<path d="M${x} ${H}L${x + H} 0" stroke="${hsl(hue + 15, 0.8, 0.78)}" stroke-width="3"/>`;
    return { defs, body: b.body + `<g mask="url(#${id}m)" opacity="0.8">${lines}</g>` };
  },
  // Waves: layered soft waves along the bottom.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.65, 0.96), hsl(hue, 0.7, 0.9));
    let body = b.body;
    const wave = (y0, amp, len, phase, color, op) => {
      let d = `M0 ${H}L0 ${fmt(y0)}`;
      for (let x = 0; x <= W; x += 4) d += `L${x} ${fmt(y0 + amp * Math.sin((x / len) * 2 * Math.PI + phase))}`;
      return `<path d="${d}L${W} ${H}Z" fill="${color}" opacity="${op}"/>`;
    };
    body += wave(H * 0.55, H * 0.12, 140, r() * 6, hsl(hue + 20, 0.75, 0.85), 0.7);
    body += wave(H * 0.68, H * 0.1, 100, r() * 6, hsl(hue - 15, 0.7, 0.8), 0.65);
    body += wave(H * 0.82, H * 0.07, 70, r() * 6, hsl(hue, 0.75, 0.75), 0.6);
    return { defs: b.defs, body };
  },
  // Bokeh: blurred light circles.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.7, 0.95), hsl(hue + 30, 0.7, 0.86));
    const defs = b.defs + `<filter id="${id}x" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="1.6"/></filter>`;
    let g = '';
    for (let i = 0; i < 26; i++) {
      const x = W * (0.1 + 0.9 * Math.sqrt(r()));
      const y = H * r();
      const rad = 4 + 13 * r();
      const c = hsl(hue + (r() - 0.5) * 80, 0.85, 0.8 + 0.12 * r());
      g += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(rad)}" fill="${c}" opacity="${fmt(0.25 + 0.45 * weight(x, W))}"/>`;
    }
    return { defs, body: b.body + `<g filter="url(#${id}x)">${g}</g>` };
  },
  // Stars: sparkles and small dots scattered towards the right.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.7, 0.96), hsl(hue + 20, 0.7, 0.88));
    let body = b.body;
    for (let i = 0; i < 40; i++) {
      const x = W * (0.15 + 0.85 * Math.sqrt(r()));
      const y = 3 + (H - 6) * r();
      const w = weight(x, W);
      if (r() < 0.45) body += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(0.8 + r() * 1.2)}" fill="${hsl(hue + 30, 0.9, 0.7)}" opacity="${fmt(0.3 + 0.5 * w)}"/>`;
      else body += `<path d="${sparklePath(x, y, 2.5 + 5 * r() * (0.5 + w))}" fill="${r() < 0.5 ? '#ffffff' : hsl(hue + 40, 0.9, 0.74)}" opacity="${fmt(0.45 + 0.5 * w)}"/>`;
    }
    return { defs: b.defs, body };
  },
  // Hearts: small hearts rising on the right.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.75, 0.96), hsl(hue + 10, 0.8, 0.89));
    let body = b.body;
    for (let i = 0; i < 30; i++) {
      const x = W * (0.2 + 0.8 * Math.sqrt(r()));
      const y = -4 + (H - 4) * r();
      const s = 5 + 9 * r() * (0.4 + weight(x, W));
      const c = r() < 0.3 ? '#ffffff' : hsl(hue + (r() - 0.5) * 30, 0.85, 0.78);
      body += `<path d="${heartPath(x, y, s)}" fill="${c}" opacity="${fmt(0.4 + 0.5 * weight(x, W))}" transform="rotate(${fmt((r() - 0.5) * 40)} ${fmt(x)} ${fmt(y + s / 2)})"/>`;
    }
    return { defs: b.defs, body };
  },
  // Mosaic: a light low-poly pattern.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.7, 0.95), hsl(hue + 20, 0.7, 0.88));
    let body = b.body;
    const cols = 16;
    const rows = 2;
    const cw = W / cols;
    const ch = H / rows;
    const pts = [];
    for (let j = 0; j <= rows; j++) {
      pts.push([]);
      for (let i = 0; i <= cols; i++) {
        const jx = i > 0 && i < cols ? (r() - 0.5) * cw * 0.6 : 0;
        const jy = j > 0 && j < rows ? (r() - 0.5) * ch * 0.6 : 0;
        pts[j].push([i * cw + jx, j * ch + jy]);
      }
    }
    const tri = (a, b2, c) => {
      const cx = (a[0] + b2[0] + c[0]) / 3;
      const w = weight(cx, W);
      const col = hsl(hue + (r() - 0.5) * 40, 0.75, 0.95 - 0.13 * w * r() - 0.04 * w);
      return `<path d="M${fmt(a[0])} ${fmt(a[1])}L${fmt(b2[0])} ${fmt(b2[1])}L${fmt(c[0])} ${fmt(c[1])}Z" fill="${col}" stroke="${col}" stroke-width="0.6"/>`;
    };
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < cols; i++) {
        const a = pts[j][i];
        const b2 = pts[j][i + 1];
        const c = pts[j + 1][i];
        const d = pts[j + 1][i + 1];
        body += tri(a, b2, d) + tri(a, d, c);
      }
    }
    return { defs: b.defs, body };
  },
  // Confetti: small coloured bits.
  (id, W, H, hue, r) => {
    const b = base(id, W, H, hsl(hue, 0.6, 0.965), hsl(hue, 0.65, 0.9));
    let body = b.body;
    for (let i = 0; i < 46; i++) {
      const x = W * (0.15 + 0.85 * Math.sqrt(r()));
      const y = H * r();
      const w = weight(x, W);
      const c = hsl(hue + [0, 60, 140, 200, 290][Math.floor(r() * 5)], 0.85, 0.7);
      const op = fmt(0.35 + 0.55 * w);
      if (r() < 0.55) {
        body += `<rect x="${fmt(x - 3)}" y="${fmt(y - 1.2)}" width="6" height="2.4" rx="1" fill="${c}" opacity="${op}" transform="rotate(${fmt(r() * 180)} ${fmt(x)} ${fmt(y)})"/>`;
      } else {
        body += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(1.2 + r() * 1.4)}" fill="${c}" opacity="${op}"/>`;
      }
    }
    return { defs: b.defs, body };
  },
  // Royal: a jewel-tone gradient with a gold sheen and gold filigree.
  (id, W, H, hue, r) => {
    const c1 = mix(hsl(hue, 0.7, 0.94), '#fff8e6', 0.3);
    const c2 = hsl(hue + 15, 0.6, 0.8);
    const b = base(id, W, H, c1, c2);
    const gold = linearGradient(`${id}g`, [[0, '#f9e08b'], [0.5, '#d9a520'], [1, '#f7d56a']], 0, 0, 1, 0);
    const defs = b.defs + gold + radialGradient(`${id}r`, [[0, '#ffffff', 0.75], [1, '#ffffff', 0]], 0.5, 0.5, 0.5);
    let body = b.body;
    body += `<rect y="0" width="${W}" height="2" fill="url(#${id}g)"/><rect y="${H - 2}" width="${W}" height="2" fill="url(#${id}g)"/>`;
    let d = '';
    for (let x = W * 0.45; x < W + 30; x += 30) {
      d += `M${fmt(x)} ${H / 2}C${fmt(x + 7)} ${fmt(H * 0.12)} ${fmt(x + 23)} ${fmt(H * 0.12)} ${fmt(x + 30)} ${H / 2}`;
      d += `C${fmt(x + 23)} ${fmt(H * 0.88)} ${fmt(x + 7)} ${fmt(H * 0.88)} ${fmt(x)} ${H / 2}`;
    }
    body += `<g mask="url(#${id}m)"><path d="${d}" fill="none" stroke="url(#${id}g)" stroke-width="1.3" opacity="0.9"/></g>`;
    for (let i = 0; i < 7; i++) {
      const x = W * (0.5 + 0.5 * r());
      const y = H * (0.15 + 0.7 * r());
      body += `<circle cx="${fmt(x)}" cy="${fmt(y)}" r="${fmt(6 + 6 * r())}" fill="url(#${id}r)"/>`;
      body += `<path d="${sparklePath(x, y, 2.5 + 2.5 * r())}" fill="#fff7d6"/>`;
    }
    return { defs: defs + fadeMask(id, W, H, 0, 1), body };
  },
];

export function nameStyleSvg(n, W, H) {
  const t = Math.floor((n - 1) / 10);
  const k = (n - 1) % 10;
  const id = `n${n}`;
  const { defs, body } = families[t](id, W, H, HUES[k], rng(n * 7919 + W));
  return svgDoc(W, H, body, defs);
}

export function nameStylePictures() {
  const out = [];
  for (let n = 1; n <= 100; n++) {
    out.push({ name: `R${n}`, width: 400, height: 50, svg: nameStyleSvg(n, 400, 50) });
    out.push({ name: `ANDROID_R${n}`, width: 400, height: 48, svg: nameStyleSvg(n, 400, 48) });
  }
  return out;
}

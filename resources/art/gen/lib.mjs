// Shared helpers of the picture generators: colours, SVG snippets, icon and
// emoji sources, and writing files only when their content changes.
import fs from 'node:fs';
import path from 'node:path';

let modulesDir = '';

export function setModulesDir(dir) {
  modulesDir = dir;
}

// Hex colour "#rrggbb" -> [r, g, b].
export function rgb(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

export function hex([r, g, b]) {
  const c = (x) => Math.max(0, Math.min(255, Math.round(x))).toString(16).padStart(2, '0');
  return `#${c(r)}${c(g)}${c(b)}`;
}

// Blend of a and b: t = 0 gives a, t = 1 gives b.
export function mix(a, b, t) {
  const x = rgb(a);
  const y = rgb(b);
  return hex(x.map((v, i) => v + (y[i] - v) * t));
}

export const lighten = (c, t) => mix(c, '#ffffff', t);
export const darken = (c, t) => mix(c, '#000000', t);

// HSL (h in degrees, s and l in 0..1) -> "#rrggbb".
export function hsl(h, s, l) {
  h = ((h % 360) + 360) % 360;
  const k = (n) => (n + h / 30) % 12;
  const a = s * Math.min(l, 1 - l);
  const f = (n) => l - a * Math.max(-1, Math.min(k(n) - 3, Math.min(9 - k(n), 1)));
  return hex([f(0) * 255, f(8) * 255, f(4) * 255]);
}

export const fmt = (n) => (Math.round(n * 1000) / 1000).toString();

export function svgDoc(w, h, body, defs = '') {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">` +
    (defs ? `<defs>${defs}</defs>` : '') +
    body +
    '</svg>\n'
  );
}

export function linearGradient(id, stops, x1 = 0, y1 = 0, x2 = 0, y2 = 1) {
  const s = stops
    .map(([o, c, a]) => `<stop offset="${o}" stop-color="${c}"${a === undefined ? '' : ` stop-opacity="${a}"`}/>`)
    .join('');
  return `<linearGradient id="${id}" x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}">${s}</linearGradient>`;
}

export function radialGradient(id, stops, cx = 0.5, cy = 0.5, r = 0.5) {
  const s = stops
    .map(([o, c, a]) => `<stop offset="${o}" stop-color="${c}"${a === undefined ? '' : ` stop-opacity="${a}"`}/>`)
    .join('');
  return `<radialGradient id="${id}" cx="${cx}" cy="${cy}" r="${r}">${s}</radialGradient>`;
}

const faCache = new Map();

// A Font Awesome Free icon: its view box width and height and its path data.
export function faIcon(name, style = 'solid') {
  const key = `${style}/${name}`;
  if (faCache.has(key)) return faCache.get(key);
  const file = path.join(modulesDir, '@fortawesome/fontawesome-free/svgs', style, `${name}.svg`);
  const text = fs.readFileSync(file, 'utf8');
  const vb = /viewBox="0 0 (\d+) (\d+)"/.exec(text);
  const paths = [...text.matchAll(/<path[^>]* d="([^"]+)"/g)].map((m) => m[1]);
  if (!vb || paths.length === 0) throw new Error(`unreadable icon ${file}`);
  const icon = { w: Number(vb[1]), h: Number(vb[2]), d: paths.join(' ') };
  faCache.set(key, icon);
  return icon;
}

// An icon drawn centred in the square (cx - size/2, cy - size/2, size, size).
export function faGlyph(name, cx, cy, size, fill, style = 'solid', extra = '') {
  const icon = faIcon(name, style);
  const s = size / Math.max(icon.w, icon.h);
  const w = icon.w * s;
  const h = icon.h * s;
  return (
    `<path fill="${fill}"${extra} transform="translate(${fmt(cx - w / 2)} ${fmt(cy - h / 2)}) scale(${fmt(s)})" ` +
    `d="${icon.d}"/>`
  );
}

// The inner markup of a Twemoji picture (view box 0 0 36 36).
export function twemoji(code) {
  const file = path.join(modulesDir, '@twemoji/svg', `${code}.svg`);
  const text = fs.readFileSync(file, 'utf8');
  const m = /^<svg[^>]*viewBox="0 0 36 36"[^>]*>([\s\S]*)<\/svg>\s*$/.exec(text);
  if (!m) throw new Error(`unreadable emoji ${file}`);
  return m[1];
}

// Writes text to file unless the file already holds exactly that text, so that
// an unchanged picture source keeps its time stamp. Returns true when written.
export function writeIfChanged(file, text) {
  try {
    if (fs.readFileSync(file, 'utf8') === text) return false;
  } catch {
    // missing: written below
  }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  return true;
}

// Small deterministic pseudo-random generator (mulberry32).
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The project palette: one colour per meaning, shared by every family.
export const palette = {
  teal: '#14b8a6',
  tealDark: '#0f766e',
  indigo: '#4f46e5',
  indigoDark: '#3730a3',
  green: '#22c55e',
  amber: '#f59e0b',
  orange: '#f97316',
  red: '#ef4444',
  rose: '#e11d48',
  blue: '#3b82f6',
  sky: '#0ea5e9',
  cyan: '#06b6d4',
  violet: '#8b5cf6',
  purple: '#a855f7',
  pink: '#ec4899',
  slate: '#64748b',
  slateDark: '#334155',
  gold: '#f5b301',
  goldDark: '#b7791f',
  grey: '#cbd5e1',
};

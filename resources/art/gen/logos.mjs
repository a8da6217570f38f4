// The application icon and the logos, all built on the icon drawing of
// resources/icon/app-icon.svg (a teal-to-indigo chat bubble with a white Z).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { svgDoc, linearGradient } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const appIconFile = path.resolve(here, '../../icon/app-icon.svg');

function appIcon() {
  return fs.readFileSync(appIconFile, 'utf8');
}

// The icon drawing placed in the square (x, y, size) of another picture.
function iconAt(x, y, size) {
  const text = appIcon().replace(/<\?xml[^>]*>\s*/, '').replace(/<!--[\s\S]*?-->/g, '');
  const inner = /<svg[^>]*>([\s\S]*)<\/svg>/.exec(text)[1].replace(/id="(\w+)"/g, 'id="icon_$1"').replace(/url\(#(\w+)\)/g, 'url(#icon_$1)');
  return `<svg x="${x}" y="${y}" width="${size}" height="${size}" viewBox="0 0 256 256">${inner}</svg>`;
}

// The word "zuna" in rounded strokes; x-height from y 30 to y 70 of a
// 96-unit-high picture, starting at x0. Returns [markup, width].
function wordmark(x0, stroke) {
  const w = 27;
  const gap = 9;
  const top = 32;
  const base = 70;
  const r = w / 2;
  let x = x0;
  let d = '';
  d += `M${x} ${top}H${x + w}L${x} ${base}H${x + w}`;
  x += w + gap;
  d += `M${x} ${top}V${base - r}A${r} ${r} 0 0 0 ${x + w} ${base - r}V${top}M${x + w} ${base - r}V${base}`;
  x += w + gap;
  d += `M${x} ${base}V${top + r}A${r} ${r} 0 0 1 ${x + w} ${top + r}V${base}M${x} ${top + r}V${top}`;
  x += w + gap;
  const cy = (top + base) / 2;
  const ry = (base - top) / 2;
  d += `M${x + w} ${top}V${base}`;
  const bowl = `<ellipse cx="${x + r}" cy="${cy}" rx="${r}" ry="${ry}"/>`;
  x += w;
  const markup =
    `<g fill="none" stroke="url(#word)" stroke-width="${stroke}" stroke-linecap="round" stroke-linejoin="round">` +
    `<path d="${d}"/>${bowl}</g>`;
  return [markup, x - x0];
}

export function logoPictures() {
  const out = [];
  const icon = appIcon();
  out.push({ name: 'APPICON', width: 32, height: 32, svg: icon });
  out.push({ name: 'APPICON16', width: 16, height: 16, svg: icon });
  out.push({ name: 'ZUNA_LOGO', width: 64, height: 64, svg: icon });

  // The wide logo: the icon followed by the word, on a transparent ground.
  const H = 96;
  const stroke = 11;
  const markX = 4;
  const markSize = 88;
  const textX = markX + markSize + 12 + stroke / 2;
  const [word, wordWidth] = wordmark(textX, stroke);
  const W = Math.ceil(textX + wordWidth + stroke / 2 + 4);
  const defs =
    `<linearGradient id="word" gradientUnits="userSpaceOnUse" x1="${textX}" y1="0" x2="${textX + wordWidth}" y2="0">` +
    '<stop offset="0" stop-color="#13869e"/><stop offset="1" stop-color="#4032b4"/></linearGradient>';
  // A white halo under the word keeps it readable on the dark title bars as
  // well as on light dialogs.
  const halo = word.replace('stroke="url(#word)"', 'stroke="#ffffff" stroke-opacity="0.9"').replace(`stroke-width="${stroke}"`, `stroke-width="${stroke + 6}"`);
  out.push({ name: 'ZUNA_LOGO_WIDE', width: W, height: H, svg: svgDoc(W, H, iconAt(markX, (H - markSize) / 2, markSize) + halo + word, defs) });

  // The default picture of a premium member without a photo.
  const def =
    linearGradient('dg', [[0, '#5ec9bb'], [1, '#5b52c9']], 0, 0, 1, 1) +
    linearGradient('dh', [[0, '#ffffff', 0.95], [1, '#e8ecff', 0.9]], 0, 0, 0, 1);
  const body =
    `<rect width="96" height="96" rx="14" fill="url(#dg)"/>` +
    `<circle cx="48" cy="38" r="17" fill="url(#dh)"/>` +
    `<path d="M16 96C16 74 30 62 48 62C66 62 80 74 80 96Z" fill="url(#dh)"/>`;
  out.push({ name: 'ANDROID_DEF', width: 96, height: 96, svg: svgDoc(96, 96, `<g clip-path="url(#dc)">${body}</g>`, def + '<clipPath id="dc"><rect width="96" height="96" rx="14"/></clipPath>') });
  return out;
}

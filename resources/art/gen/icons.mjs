// Glyphs and small icons: a coloured badge (rounded square or circle) with a
// white Font Awesome glyph, optional slash and optional corner mark.
import { svgDoc, linearGradient, faGlyph, fmt, lighten, darken, mix, palette as C } from './lib.mjs';

let gradientSerial = 0;

// One badge as SVG markup of a size x size picture.
//   shape: 'square' (rounded, 1/12 inset) or 'circle' (touching the edges)
//   color: base colour; glyph: icon name; scale: glyph size relative to size
//   slash: draw a diagonal bar through the glyph (for forbidden states)
//   corner: { color, glyph } small round mark at the lower right
//   tone: 'solid' (white glyph on colour) or 'soft' (coloured glyph on pale tint)
export function badge(size, o) {
  const id = `g${++gradientSerial}`;
  const S = size;
  const shape = o.shape || 'square';
  const tone = o.tone || 'solid';
  const base = o.color;
  const top = tone === 'soft' ? lighten(base, 0.86) : lighten(base, 0.16);
  const bottom = tone === 'soft' ? lighten(base, 0.76) : darken(base, 0.1);
  const ink = tone === 'soft' ? darken(base, 0.05) : '#ffffff';
  let defs = `<linearGradient id="${id}" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="${S}">` +
    `<stop offset="0" stop-color="${top}"/><stop offset="1" stop-color="${bottom}"/></linearGradient>`;
  let body = '';
  if (shape === 'circle') {
    body += `<circle cx="${S / 2}" cy="${S / 2}" r="${S / 2}" fill="url(#${id})"/>`;
  } else {
    const inset = S / 24;
    const w = S - 2 * inset;
    body += `<rect x="${fmt(inset)}" y="${fmt(inset)}" width="${fmt(w)}" height="${fmt(w)}" rx="${fmt(S * 0.25)}" fill="url(#${id})"/>`;
    if (tone === 'soft') {
      body += `<rect x="${fmt(inset + S / 48)}" y="${fmt(inset + S / 48)}" width="${fmt(w - S / 24)}" height="${fmt(w - S / 24)}" rx="${fmt(S * 0.24)}" fill="none" stroke="${lighten(base, 0.55)}" stroke-width="${fmt(S / 24)}"/>`;
    }
  }
  const gx = S / 2 + (o.dx || 0) * S;
  const gy = S / 2 + (o.dy || 0) * S;
  body += faGlyph(o.glyph, gx, gy, S * (o.scale || 0.56), ink);
  if (o.slash) {
    const a = S * 0.25;
    const b = S * 0.75;
    body += `<line x1="${fmt(a)}" y1="${fmt(a)}" x2="${fmt(b)}" y2="${fmt(b)}" stroke="url(#${id})" stroke-width="${fmt(S * 0.2)}" stroke-linecap="round"/>`;
    body += `<line x1="${fmt(a)}" y1="${fmt(a)}" x2="${fmt(b)}" y2="${fmt(b)}" stroke="${ink}" stroke-width="${fmt(S * 0.085)}" stroke-linecap="round"/>`;
  }
  if (o.corner) {
    const r = S * 0.235;
    const c = S - r - S * 0.01;
    body += `<circle cx="${fmt(c)}" cy="${fmt(c)}" r="${fmt(r + S * 0.055)}" fill="#ffffff"/>`;
    body += `<circle cx="${fmt(c)}" cy="${fmt(c)}" r="${fmt(r)}" fill="${o.corner.color}"/>`;
    body += faGlyph(o.corner.glyph, c, c, r * (o.corner.scale || 1.25), '#ffffff');
  }
  return { defs, body };
}

export function badgeSvg(size, o) {
  const { defs, body } = badge(size, o);
  return svgDoc(size, size, body, defs);
}

const muteMark = { color: C.slateDark, glyph: 'volume-xmark', scale: 1.3 };

// Status codes: 0 available, 1 away, 2 busy, 3 phone, 4 eating, 5 sleeping, 6 car.
export const statuses = [
  { color: C.green, glyph: 'check', scale: 0.5 },
  { color: C.amber, glyph: 'clock', scale: 0.58 },
  { color: C.red, glyph: 'minus', scale: 0.5 },
  { color: C.violet, glyph: 'phone', scale: 0.46 },
  { color: C.orange, glyph: 'utensils', scale: 0.5 },
  { color: C.indigo, glyph: 'moon', scale: 0.5 },
  { color: C.teal, glyph: 'car', scale: 0.52 },
];

const airplane = { color: C.sky, glyph: 'plane', scale: 0.52 };

// The single icons by name: [size, badge options].
function singles() {
  const sq = (color, glyph, more = {}) => ({ shape: 'square', color, glyph, ...more });
  const ci = (color, glyph, more = {}) => ({ shape: 'circle', color, glyph, ...more });
  const privateOff = { glyph: 'envelope', slash: true, scale: 0.5 };
  return {
    MIC: [24, sq(C.green, 'microphone', { scale: 0.52 })],
    XMIC: [24, sq(C.red, 'microphone-slash', { scale: 0.6 })],
    HAND: [24, sq(C.amber, 'hand', { scale: 0.54 })],
    CAM: [24, sq(C.blue, 'video', { scale: 0.56 })],
    CAMP: [24, sq(C.violet, 'video', { scale: 0.5, dx: -0.07, dy: -0.06, corner: { color: darken(C.violet, 0.3), glyph: 'lock', scale: 1.1 } })],
    XCAM: [24, sq(C.red, 'video-slash', { scale: 0.62 })],
    TYPING: [24, sq(C.cyan, 'comment-dots', { scale: 0.56 })],
    XTEXT: [24, sq(C.red, 'comment-slash', { scale: 0.62 })],
    XPVT: [24, sq(C.red, 'envelope', { ...privateOff })],
    XTXPV: [24, sq(C.red, 'comments', { slash: true, scale: 0.56 })],
    TPXPV: [24, sq(C.red, 'envelope', { ...privateOff, dx: -0.06, dy: -0.06, corner: { color: C.cyan, glyph: 'ellipsis', scale: 1.4 } })],
    USERS: [24, sq(C.indigo, 'users', { scale: 0.6 })],
    REG: [24, sq(C.teal, 'shield-halved', { scale: 0.52 })],
    PREM: [24, sq(C.gold, 'gem', { scale: 0.54 })],
    BL: [24, sq(C.slate, 'ban', { scale: 0.56 })],
    GATE: [24, sq(C.amber, 'door-closed', { scale: 0.52 })],
    GATE2: [24, sq(C.green, 'door-open', { scale: 0.56 })],
    MEMBER_ROW: [24, sq(C.indigo, 'id-badge', { scale: 0.52 })],
    SIMG: [36, sq(C.teal, 'image', { scale: 0.5 })],
    EMO_TAB5: [28, sq(C.pink, 'wand-magic-sparkles', { scale: 0.5 })],
    ALERT: [28, ci(C.orange, 'triangle-exclamation', { scale: 0.52, dy: -0.02 })],
    IN: [28, ci(C.green, 'arrow-right-to-bracket', { scale: 0.5 })],
    OUT: [28, ci(C.rose, 'arrow-right-from-bracket', { scale: 0.5 })],
    BB: [28, ci(C.indigo, 'bullhorn', { scale: 0.5 })],
    IGNORE: [28, ci(C.slate, 'user-slash', { scale: 0.56 })],
    P: [16, ci(C.gold, 'crown', { scale: 0.58 })],
    R: [16, ci(C.teal, 'shield-halved', { scale: 0.56 })],
    ANDROID_PREM: [48, ci(C.gold, 'gem', { scale: 0.5 })],
    ANDROID_REG: [48, ci(C.teal, 'shield-halved', { scale: 0.48 })],
    ANDROID_P: [48, ci(C.gold, 'crown', { scale: 0.52 })],
    ANDROID_R: [48, ci(C.teal, 'shield-halved', { scale: 0.48 })],
    ANDROID_AIRPLANE: [48, ci(airplane.color, airplane.glyph, { scale: airplane.scale })],
    ANDROID_MIC: [48, ci(C.green, 'microphone', { scale: 0.46 })],
    ANDROID_HAND: [48, ci(C.amber, 'hand', { scale: 0.48 })],
    ANDROID_CAM: [48, ci(C.blue, 'video', { scale: 0.5 })],
    ANDROID_PCAM: [48, ci(C.violet, 'video', { scale: 0.44, dx: -0.06, dy: -0.06, corner: { color: darken(C.violet, 0.3), glyph: 'lock', scale: 1.1 } })],
    ANDROID_XCAM: [48, ci(C.red, 'video-slash', { scale: 0.54 })],
    ANDROID_XMIC: [48, ci(C.red, 'microphone-slash', { scale: 0.54 })],
    ANDROID_XTEXT: [48, ci(C.red, 'comment-slash', { scale: 0.54 })],
    ANDROID_XPVT: [48, ci(C.red, 'envelope', { slash: true, scale: 0.46 })],
    ANDROID_MUTE: [48, ci(C.slateDark, 'volume-xmark', { scale: 0.5 })],
    ANDROID_EMO_TAB5: [48, ci(C.pink, 'wand-magic-sparkles', { scale: 0.48 })],
  };
}

const groupTabs = [
  { color: C.amber, glyph: 'face-smile' },
  { color: C.orange, glyph: 'face-grin-squint-tears' },
  { color: C.teal, glyph: 'hand-peace' },
  { color: C.rose, glyph: 'heart' },
  { color: C.pink, glyph: 'wand-magic-sparkles' },
];

// The emoticon picker's tabs of its image list IL1: the most used, then
// groups 1 to 4 (group 5 is EMO_TAB5).
export const pickerTabs = [{ color: C.indigo, glyph: 'clock-rotate-left' }, ...groupTabs.slice(0, 4)];

// Every glyph picture: list of { name, width, height, svg }.
export function iconPictures() {
  const out = [];
  const add = (name, size, svg) => out.push({ name, width: size, height: size, svg });
  for (const [name, [size, o]] of Object.entries(singles())) add(name, size, badgeSvg(size, o));
  statuses.forEach((s, n) => {
    const o = { shape: 'circle', ...s };
    if (n >= 1) {
      add(`S${n}`, 24, badgeSvg(24, o));
      add(`ANDROID_S${n}`, 48, badgeSvg(48, o));
    }
    add(`S${n}X`, 24, badgeSvg(24, { ...o, corner: muteMark }));
  });
  groupTabs.forEach((g, i) => {
    add(`ANDROID_EMOG${i + 1}`, 40, badgeSvg(40, { shape: 'square', color: g.color, glyph: g.glyph, scale: 0.5 }));
    add(`ANDROID_EMOG${i + 1}X`, 40, badgeSvg(40, { shape: 'square', tone: 'soft', color: mix(g.color, C.slate, 0.55), glyph: g.glyph, scale: 0.5 }));
  });
  return out;
}

// The premium ribbon of the user list (22 x 31): a gold banner with a notched
// tail and a white crown.
export function royalRibbon() {
  const W = 22;
  const H = 31;
  const defs =
    linearGradient('rb', [[0, '#ffe08a'], [0.45, C.gold], [1, '#d48806']], 0, 0, 1, 1) +
    linearGradient('rs', [[0, '#000000', 0.18], [1, '#000000', 0]], 0, 0, 0, 1);
  const body =
    `<path d="M2 0H20V29L11 23.2L2 29Z" fill="#b7791f"/>` +
    `<path d="M2.8 0H19.2V27.4L11 22.1L2.8 27.4Z" fill="url(#rb)"/>` +
    `<rect x="2.8" y="0" width="16.4" height="2.2" fill="url(#rs)"/>` +
    `<path d="M5 4.6H17" stroke="#fff6d6" stroke-width="0.8" stroke-opacity="0.8"/>` +
    faGlyph('crown', 11, 12.6, 11.5, '#ffffff');
  return { name: 'ROYAL_RIBBON', width: W, height: H, svg: svgDoc(W, H, body, defs) };
}

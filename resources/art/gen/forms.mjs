// The pictures that the form texts (resources/forms) name with "@name": the
// lobby's flags, badges, tabs and window buttons, the alert icons and the
// login window's marks and arrows. Each is
// written to OUTDIR/forms/NAME.png and is not a pack entry of its own.
import { svgDoc, linearGradient, faIcon, fmt, mix, lighten, twemoji, palette as C } from './lib.mjs';
import { badgeSvg, pickerTabs } from './icons.mjs';

const TEAL = '#206F69';
const DARK = '#1A5954';
const GOLD = '#E0A526';
const GREY = '#8A8A8A';
const TEAL_INK = '#0F766E';

// The ISO codes of the lobby's category flags, in the order of its image list;
// '-' marks the places of the two badges that are not flags.
export const lobbyFlags = (
  '- dz ar am au at az bh bd be br bg ca cn cy cz dk eg fi fr de gr hu in id ir iq it jp jo kr kw lb ly lu ' +
  'my mr mx ma nl nz no om pk - ps ph qa ro ru sa sg za ss es sd se ch sy tw th tn tr ua ae gb us uz ve ye'
).split(' ');

// A Font Awesome icon whose longer side is `size`, centred in a w x h picture
// over the markup `under`.
function iconSvg(name, color, w, h, size, { style = 'solid', under = '' } = {}) {
  const icon = faIcon(name, style);
  const s = size / Math.max(icon.w, icon.h);
  const x = (w - icon.w * s) / 2;
  const y = (h - icon.h * s) / 2;
  return svgDoc(
    w,
    h,
    `${under}<g transform="translate(${x.toFixed(2)},${y.toFixed(2)}) scale(${s.toFixed(5)})">` +
      `<path fill="${color}" d="${icon.d}"/></g>`,
  );
}

function roundBadge(name, fill, glyph, size = 32) {
  const under = `<circle cx="${size / 2}" cy="${size / 2}" r="${size / 2 - 2}" fill="${fill}"/>`;
  return iconSvg(name, '#FFFFFF', size, size, glyph, { under });
}

// A lobby tab: a rounded-top tab shape, white with a teal icon when active.
function tab(name, active) {
  const under = `<path d="M0 32V6a6 6 0 0 1 6-6h32a6 6 0 0 1 6 6v26z" fill="${active ? '#FFFFFF' : DARK}"/>`;
  return iconSvg(name, active ? TEAL : '#CFE3E1', 44, 32, 16, { under });
}

// A flag from the emoji set, whose regional-indicator letters spell the code.
function flag(iso) {
  const code = [...iso].map((c) => (0x1f1e6 + c.charCodeAt(0) - 97).toString(16)).join('-');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 36 36">${twemoji(code)}</svg>\n`;
}

// An alert icon (36 x 36): a round or triangular shape in a top-to-bottom
// gradient with a white sign drawn in round strokes.
function alertIcon(id, top, bottom, shape, sign) {
  const defs = linearGradient(id, [[0.05, top], [0.5, mix(top, bottom, 0.72)], [0.95, bottom]]);
  const body =
    shape === 'triangle'
      ? `<path d="M18 2.2c1 0 1.9.5 2.4 1.4l14.2 26.2c.9 1.7-.3 3.7-2.2 3.7H3.6c-1.9 0-3.1-2-2.2-3.7L15.6 3.6c.5-.9 1.4-1.4 2.4-1.4z" fill="url(#${id})"/>`
      : `<circle cx="18" cy="18" r="17.3" fill="url(#${id})"/>` +
        `<circle cx="18" cy="18" r="16.7" fill="none" stroke="#FFFFFF" stroke-opacity="0.2" stroke-width="1.2"/>`;
  const line = (d, w = 4) =>
    `<path d="${d}" fill="none" stroke="#FFFFFF" stroke-width="${fmt(w)}" stroke-linecap="round" stroke-linejoin="round"/>`;
  const dot = (x, y, r) => `<circle cx="${x}" cy="${y}" r="${r}" fill="#FFFFFF"/>`;
  const signs = {
    info: dot(18, 10, 2.4) + line('M18 16.2V25.6', 4.2),
    warning: line('M18 11.8V21.4', 4) + dot(18, 27.2, 2.3),
    error: line('M12.8 12.8L23.2 23.2M23.2 12.8L12.8 23.2', 4),
    question: line('M13.6 13.8c0-2.8 2-4.6 4.6-4.6s4.5 1.7 4.5 4.1c0 3.6-4.6 3.6-4.6 7.6', 3.6) + dot(18.1, 26.4, 2.3),
    ok: line('M11.2 18.4L16 23.2L25 13.6', 4),
  };
  return svgDoc(36, 36, body + signs[sign], defs);
}

// The login window's small drawings (16 x 16): list icons, mode marks and arrows.
const loginIcons = {
  user: `<circle cx="8" cy="5" r="3" fill="${TEAL_INK}"/><path d="M2.5 14c0-3 2.5-5 5.5-5s5.5 2 5.5 5z" fill="${TEAL_INK}"/>`,
  lock:
    `<rect x="3" y="7" width="10" height="7" rx="1.5" fill="${TEAL_INK}"/>` +
    `<path d="M5 7V5a3 3 0 0 1 6 0v2" stroke="${TEAL_INK}" stroke-width="1.6" fill="none"/>`,
  key:
    `<circle cx="5" cy="8" r="3" stroke="${TEAL_INK}" stroke-width="1.6" fill="none"/>` +
    `<path d="M8 8h6M12 8v3M14 8v2" stroke="${TEAL_INK}" stroke-width="1.6" fill="none"/>`,
  down: '<path d="M4 6l4 4 4-4" stroke="#6B7280" stroke-width="1.8" fill="none" stroke-linecap="round" stroke-linejoin="round"/>',
  save:
    '<path d="M2.5 2.5h9l2 2v9h-11z" fill="#FFFFFF"/>' +
    `<rect x="4.5" y="3.5" width="6" height="3" fill="${TEAL_INK}"/><rect x="4.5" y="9" width="7" height="4" rx=".5" fill="${TEAL_INK}"/>`,
  delete:
    '<path d="M3 4.5h10M6.5 4.5V3h3v1.5" stroke="#FFFFFF" stroke-width="1.5" fill="none"/>' +
    '<path d="M4.5 5.5h7l-.7 8h-5.6z" fill="#FFFFFF"/>',
  checked:
    `<circle cx="8" cy="8" r="7" fill="${TEAL_INK}"/>` +
    '<path d="M4.8 8.2l2.2 2.2 4.3-4.6" stroke="#FFFFFF" stroke-width="1.8" fill="none" stroke-linecap="round" stroke-linejoin="round"/>',
  unchecked: '<circle cx="8" cy="8" r="6.3" fill="#FFFFFF" stroke="#A8B0B8" stroke-width="1.4"/>',
  previous: `<path d="M10 3.5L5.5 8l4.5 4.5" stroke="${TEAL_INK}" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"/>`,
  next: `<path d="M6 3.5L10.5 8 6 12.5" stroke="${TEAL_INK}" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"/>`,
};

// The room window's pictures, by list: the bar buttons (24 x 24, white on the
// buttons' own colours), the menu icons (16 x 16) and the format strip (20 x 20).
// The order of each list is the image index the form text gives.
export const roomBarIcons = [
  ['talk', 'microphone'], ['speaker', 'volume-high'], ['speaker_off', 'volume-xmark'], ['camera', 'video'],
  ['smiles', 'face-smile'], ['send', 'paper-plane'], ['saved', 'comment-dots'], ['settings', 'gear'],
  ['users', 'users'], ['kick', 'user-xmark'], ['ban', 'ban'], ['info', 'circle-info'],
  ['clear', 'eraser'], ['broadcast', 'bullhorn'], ['me', 'user'], ['timer', 'stopwatch'],
  ['down', 'angles-down'], ['gate', 'door-closed'], ['floor', 'microphone-lines'], ['clock', 'hourglass-half'],
  ['pause', 'pause'], ['resume', 'play'], ['levels', 'sliders'], ['headset', 'headphones'],
  ['mic_in', 'microphone'], ['advanced', 'screwdriver-wrench'], ['font', 'font'], ['gate_on', 'door-open'],
];
export const roomMenuIcons = [
  ['private', 'comment'], ['webcam', 'video'], ['profile', 'id-card'], ['name', 'at'],
  ['ignore', 'eye-slash'], ['admin', 'shield-halved'], ['ban', 'ban'], ['mute', 'microphone-slash'],
  ['unmute', 'microphone'], ['kick', 'right-from-bracket'], ['mic_time', 'clock'], ['unlimited', 'infinity'],
  ['hand', 'hand'], ['hands', 'hands'], ['hand_sel', 'hand-point-right'], ['give_mic', 'microphone-lines'],
  ['duplex', 'arrows-left-right'], ['warning', 'triangle-exclamation'], ['clear', 'eraser'], ['vote', 'square-poll-vertical'],
  ['info', 'circle-info'], ['broadcast', 'bullhorn'], ['manage', 'gear'], ['copy', 'copy'],
  ['pause', 'pause'], ['save', 'floppy-disk'], ['close', 'xmark'], ['language', 'language'],
  ['audio', 'sliders'], ['font', 'font'], ['exit', 'power-off'], ['fav', 'star'],
  ['fav_list', 'list'], ['about', 'circle-question'], ['password', 'key'], ['cut', 'scissors'],
  ['paste', 'paste'], ['delete', 'trash-can'], ['select', 'i-cursor'], ['picture', 'image'],
  ['edit', 'user-pen'], ['status', 'circle-half-stroke'],
];
export const roomFormatIcons = [
  ['bold', 'bold'], ['italic', 'italic'], ['underline', 'underline'], ['colour', 'palette'],
  ['larger', 'magnifying-glass-plus'], ['reset', 'rotate-left'], ['smaller', 'magnifying-glass-minus'],
];
// The title-bar icons of the room's dialogs (20 x 20, white).
export const roomDialogIcons = [
  ['settings', 'gear'], ['password', 'key'], ['favourites', 'star'], ['saved', 'comment-dots'],
  ['about', 'circle-info'], ['profile', 'user-pen'], ['vote', 'square-poll-vertical'],
  ['ban', 'ban'], ['mute', 'microphone-slash'], ['broadcast', 'bullhorn'], ['gate', 'door-open'],
];

// The Room Manage window's list pictures (16 x 16): the fifteen permission
// letters a to o, held and switched off, and the admin log's actions.
export const managePermissionGlyphs = [
  'desktop', 'microphone-slash', 'door-open', 'list-ol', 'eraser', 'bullhorn', 'unlock', 'list', 'users-gear',
  'user', 'user-shield', 'user-tie', 'crown', 'gear', 'file-lines',
];
export const manageLogIcons = [
  ['add', 'user-plus', '#2E9E5B'], ['delete', 'user-minus', '#D03630'], ['edit', 'user-pen', '#2B6FD4'],
  ['settings', 'gear', '#6B7280'], ['unban', 'unlock', '#2E9E5B'], ['clear', 'eraser', '#B7791F'],
  ['ban', 'ban', '#D03630'],
];

// The Room Manage window's phone theme pictures, in the order of its image
// list ILMobThemes: each theme's accent colour at the image index the theme
// table gives it.
export const phoneThemeAccents = [
  '#B0B0B0', '#8B8A8A', '#C29C61', '#DEBF54', '#E2A944', '#BBC645', '#A6C645', '#E05F5F', '#93C84E',
  '#74D192', '#4BAA89', '#7DC4D4', '#61A9DB', '#6C7DE5', '#AD72DF', '#CC5FE0', '#E05FB4', '#C1B655',
];

// A phone (40 x 40) whose screen shows a room in the accent colour: its title
// bar, a received and a sent message and the talk button.
function phoneTheme(id, accent) {
  const defs = linearGradient(id, [[0, lighten(accent, 0.25)], [1, accent]]);
  const body =
    '<rect x="9" y="1.5" width="22" height="37" rx="4" fill="#2F343B"/>' +
    '<rect x="11" y="5" width="18" height="28" rx="1" fill="#F7F7F7"/>' +
    `<rect x="11" y="5" width="18" height="6" rx="1" fill="url(#${id})"/>` +
    '<rect x="13" y="13.5" width="10" height="4" rx="2" fill="#DADDE1"/>' +
    `<rect x="17" y="19.5" width="10" height="4" rx="2" fill="${lighten(accent, 0.45)}"/>` +
    `<circle cx="20" cy="28.5" r="2.6" fill="${accent}"/>` +
    '<rect x="17" y="35" width="6" height="1.4" rx="0.7" fill="#6B7280"/>';
  return svgDoc(40, 40, body, defs);
}

// Every form picture: list of { name, width, height, svg, file }.
export function formPictures() {
  const out = [];
  const add = (name, width, height, svg) => out.push({ name: `FORMS/${name}`, file: `forms/${name}.png`, width, height, svg });
  for (const iso of new Set(lobbyFlags)) if (iso !== '-') add(`flags/${iso}`, 32, 32, flag(iso));
  add('lobby/star', 32, 32, roundBadge('star', GOLD, 16));
  add('lobby/book', 32, 32, roundBadge('book-open', TEAL, 17));
  add('lobby/network', 32, 32, roundBadge('globe', '#5B8DB8', 18));
  const tabs = { rooms: 'list', search: 'magnifying-glass', favourites: 'star' };
  for (const [name, glyph] of Object.entries(tabs)) {
    add(`lobby/tab_${name}`, 44, 32, tab(glyph, true));
    add(`lobby/tab_${name}_off`, 44, 32, tab(glyph, false));
  }
  add('lobby/room', 32, 32, roundBadge('comments', TEAL, 15));
  add('lobby/room_gold', 32, 32, roundBadge('comments', GOLD, 15));
  add('lobby/fav_off', 32, 32, iconSvg('star', '#B5B5B5', 32, 32, 18, { style: 'regular' }));
  add('lobby/fav_on', 32, 32, iconSvg('star', GOLD, 32, 32, 18));
  add('lobby/close', 16, 16, iconSvg('xmark', '#FFFFFF', 16, 16, 14));
  add('lobby/minimise', 16, 16, iconSvg('window-minimize', '#FFFFFF', 16, 16, 13));
  add('lobby/maximise', 16, 16, iconSvg('window-maximize', '#FFFFFF', 16, 16, 13));
  add('lobby/menu', 24, 24, iconSvg('bars', '#FFFFFF', 24, 24, 18));
  add('lobby/search', 22, 22, iconSvg('magnifying-glass', '#FFFFFF', 22, 22, 15));
  add('lobby/users', 22, 16, iconSvg('users', GREY, 22, 16, 15));
  add('lobby/rooms', 22, 16, iconSvg('comments', GREY, 22, 16, 14));
  add('alert/info', 36, 36, alertIcon('ai', '#62A8F6', '#2B6FD4', 'circle', 'info'));
  add('alert/warning', 36, 36, alertIcon('aw', '#FEB446', '#EF8A14', 'triangle', 'warning'));
  add('alert/error', 36, 36, alertIcon('ae', '#F2736E', '#D03630', 'circle', 'error'));
  add('alert/question', 36, 36, alertIcon('aq', '#58BFCF', '#1E90A8', 'circle', 'question'));
  add('alert/ok', 36, 36, alertIcon('ao', '#68C97D', '#30A04C', 'circle', 'ok'));
  add('alert/close', 16, 16, svgDoc(16, 16, '<path d="M4.2 4.2L11.8 11.8M11.8 4.2L4.2 11.8" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round"/>'));
  for (const [name, body] of Object.entries(loginIcons)) add(`login/${name}`, 16, 16, svgDoc(16, 16, body));
  const back = linearGradient('lb', [[0, '#FFF4F2'], [1, '#FFFFFF']]);
  add('login/error_back', 8, 64, svgDoc(8, 64, '<rect width="8" height="64" fill="url(#lb)"/>', back));
  for (const [name, glyph] of roomBarIcons) add(`room/bar_${name}`, 24, 24, iconSvg(glyph, '#FFFFFF', 24, 24, 17));
  for (const [name, glyph] of roomMenuIcons) add(`room/menu_${name}`, 16, 16, iconSvg(glyph, TEAL_INK, 16, 16, 13));
  for (const [name, glyph] of roomFormatIcons) add(`room/format_${name}`, 20, 20, iconSvg(glyph, '#334155', 20, 20, 13));
  for (const [name, glyph] of roomDialogIcons) add(`dialog/${name}`, 20, 20, iconSvg(glyph, '#FFFFFF', 20, 20, 15));
  add('manage/lock_open', 16, 16, iconSvg('lock-open', '#B5B5B5', 16, 16, 12));
  add('manage/lock', 16, 16, iconSvg('lock', '#D03630', 16, 16, 12));
  managePermissionGlyphs.forEach((glyph, k) => {
    add(`manage/perm_${k}`, 16, 16, iconSvg(glyph, TEAL_INK, 16, 16, 12));
    add(`manage/perm_${k}_off`, 16, 16, iconSvg(glyph, '#C8C8C8', 16, 16, 12));
  });
  for (const [name, glyph, color] of manageLogIcons) add(`manage/log_${name}`, 16, 16, iconSvg(glyph, color, 16, 16, 12));
  phoneThemeAccents.forEach((accent, k) => add(`manage/phone_${k}`, 40, 40, phoneTheme(`ph${k}`, accent)));
  pickerTabs.forEach((t, g) => {
    add(`emo/tab${g}`, 28, 28, badgeSvg(28, { shape: 'square', color: t.color, glyph: t.glyph, scale: 0.5 }));
    add(`emo/tab${g}_off`, 28, 28, badgeSvg(28, { shape: 'square', tone: 'soft', color: mix(t.color, C.slate, 0.55), glyph: t.glyph, scale: 0.5 }));
  });
  return out;
}

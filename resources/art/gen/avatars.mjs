// Avatars: flat illustrated people and animal friends, each drawn from one
// template with parameters (skin, hair shape and colour, background,
// accessories), on a round background. Drawn in a 100 x 100 box.
import { svgDoc, radialGradient, hsl, darken, lighten } from './lib.mjs';

const SKIN = ['#fde3cc', '#f5c9a0', '#e2a878', '#c68a5c', '#9c6440', '#6f4429'];
const HAIR = {
  black: '#2a2224',
  dark: '#4a3024',
  brown: '#7b4b2a',
  auburn: '#a4482a',
  blonde: '#e6bb63',
  grey: '#bdb6ae',
  white: '#ece8e2',
  plum: '#6d4aa3',
  rose: '#e0709a',
  teal: '#2f9e9a',
};
const INK = '#2d2630';

const hairStyles = {
  // [back layer, front layer]
  short: [
    '',
    'M28.5 50C26 30 36 19 50 19C66 19 75.5 30 71.5 50C70 42 66.5 36.5 61 33.5C53 38.5 40 38.5 34 36C31 40 29.3 45 28.5 50Z',
  ],
  buzz: ['', 'M29.4 45C29.6 29 39.5 22 50 22C62 22 70.6 29 70.6 45C66.5 35 58.5 30.5 50 30.5C41.5 30.5 33.5 35 29.4 45Z'],
  spiky: [
    '',
    'M28.4 49C27 37 30 30 35 27L34 18L41.5 23.5L45 14L51 22L57.5 14L60 23.5L67 18.5L65.5 28C70.5 32 73 40 71.6 49C68 41 61.5 35.5 50 35.5C39.5 35.5 32 41 28.4 49Z',
  ],
  curly: [
    '',
    'M29 50C26 40 27 33 31 29C30 23 36 18 41 19C44 15 52 14 56 17C61 15 67 19 68 24C73 27 74.5 35 71 50C70 43 67 38 63 36C60 39 55 38 52 36C48 39 43 39 40 36C36 39 32 43 29 50Z',
  ],
  afro: [
    'M50 12C67 12 81 23 81 41C81 53 76 60 70 63L30 63C24 60 19 53 19 41C19 23 33 12 50 12Z',
    'M29 46C28 34 36 26 45 25C48 27 52 27 55 25C64 26 72 34 71 46C66 39 60 35 50 35C40 35 34 39 29 46Z',
  ],
  long: [
    'M27.5 47C25 26 36 17 50 17C64 17 75 26 72.5 47L75 83C69 88 61 86 59 80L41 80C39 86 31 88 25 83Z',
    'M29.2 47C29 30 38 21.5 50 21.5C62 21.5 71 30 70.8 47C67 37 60 31 51.5 29.5C50 35 43 40 35.5 41.5C32.5 43 30.5 45 29.2 47Z',
  ],
  wavy: [
    'M27 47C24 26 36 16.5 50 16.5C64 16.5 76 26 73 47C75 53 72 58 75 64C78 70 73 74 76 80C70 87 62 85 60 80L40 80C38 85 30 87 24 80C27 74 22 70 25 64C28 58 25 53 27 47Z',
    'M29.2 47C29 30 38 21.5 50 21.5C62 21.5 71 30 70.8 47C67 36 58 30.5 48.5 30.5C46 36 40 39 34.5 40C32 42 30.3 44.5 29.2 47Z',
  ],
  bob: [
    'M26 50C24 28 36 17.5 50 17.5C64 17.5 76 28 74 50L75.5 68C71 73 65 71 63 67L37 67C35 71 29 73 24.5 68Z',
    'M29 46C28.5 29 38 21 50 21C62 21 71.5 29 71 46L71 40.5C63 36.5 37 36.5 29 40.5Z',
  ],
  bun: [
    'M50 8C56 8 60 12 60 17.5C60 23 56 27 50 27C44 27 40 23 40 17.5C40 12 44 8 50 8Z',
    'M29.2 48C29 31 38 22 50 22C62 22 71 31 70.8 48C68 38 60 32 50 32C40 32 32 38 29.2 48Z',
  ],
  ponytail: [
    'M66 30C78 30 85 42 82 58C80 70 74 78 68 80C72 68 72 56 68 46Z',
    'M29.2 48C29 31 38 22 50 22C62 22 71 31 70.8 48C67 39 61 34 53 33C46 37 38 38 32 39C30.5 42 29.7 45 29.2 48Z',
  ],
  braids: [
    '',
    'M29.2 48C29 31 38 22 50 22C62 22 71 31 70.8 48C68 39 60 33 51 31.5L50 26L49 31.5C40 33 32 39 29.2 48Z',
  ],
  bald: ['', 'M29.5 52C29 46 30.5 42 32 40C32 45 32.5 49 33.5 52ZM70.5 52C71 46 69.5 42 68 40C68 45 67.5 49 66.5 52Z'],
  cap: ['', ''],
  beanie: ['', ''],
  hijab: ['', ''],
  ghutra: ['', ''],
};

// A person. p: { skin, hair, hairColor, bg, shirt, mouth, extras: [...] , cloth }
function person(p) {
  const skin = SKIN[p.skin];
  const skinShade = darken(skin, 0.12);
  const hair = HAIR[p.hairColor] || p.hairColor || HAIR.dark;
  const extras = new Set(p.extras || []);
  const shirt = p.shirt;
  let back = '';
  let front = '';
  let body = '';
  let faceRx = 21;
  let faceRy = 23;
  let faceCy = 47;
  const covered = p.hair === 'hijab' || p.hair === 'ghutra';

  // Body and neck.
  body += `<path d="M13 100C13 86 27 77.5 50 77.5C73 77.5 87 86 87 100Z" fill="${shirt}"/>`;
  body += `<path d="M36 79.5C40 84 60 84 64 79.5C60 78 56 77.6 50 77.6C44 77.6 40 78 36 79.5Z" fill="${darken(shirt, 0.18)}"/>`;
  if (!covered) body += `<path d="M43 60H57V76C57 80 43 80 43 76Z" fill="${skinShade}"/>`;

  const [hb, hf] = hairStyles[p.hair] || ['', ''];
  if (hb) back += `<path d="${hb}" fill="${hair}"/>`;
  if (p.hair === 'hijab') {
    const c = p.cloth;
    back += `<path d="M21 50C21 25 34 13 50 13C66 13 79 25 79 50C79 62 77 70 80 79C84 86 87 92 87 100H13C13 92 16 86 20 79C23 70 21 62 21 50Z" fill="${c}"/>`;
    back += `<path d="M27 72C33 80 41 83.5 50 83.5C59 83.5 67 80 73 72C69 86 60 90 50 90C40 90 31 86 27 72Z" fill="${darken(c, 0.14)}"/>`;
    faceRx = 18.5;
    faceRy = 21.5;
    faceCy = 49;
  }
  if (p.hair === 'ghutra') {
    const c = p.cloth || '#f7f7f5';
    back += `<path d="M22 54C20 28 34 15 50 15C66 15 80 28 78 54L82 84C76 90 68 90 64 86L64 58H36L36 86C32 90 24 90 18 84Z" fill="${c}"/>`;
    back += `<path d="M24 60L20 84C24 87 30 88 34 86L35 62Z" fill="${darken(c, 0.07)}"/>`;
    body += `<path d="M43 62H57V76C57 80 43 80 43 76Z" fill="${skinShade}"/>`;
    faceRx = 19;
    faceRy = 22;
    faceCy = 49;
  }

  // Ears and face.
  let face = '';
  if (!covered) {
    face += `<ellipse cx="29.5" cy="50" rx="4.6" ry="5.6" fill="${skin}"/><ellipse cx="70.5" cy="50" rx="4.6" ry="5.6" fill="${skin}"/>`;
    face += `<ellipse cx="29.8" cy="50.4" rx="2" ry="2.8" fill="${skinShade}"/><ellipse cx="70.2" cy="50.4" rx="2" ry="2.8" fill="${skinShade}"/>`;
    if (extras.has('earrings')) {
      face += `<circle cx="29.5" cy="57.5" r="2" fill="#f5c542"/><circle cx="70.5" cy="57.5" r="2" fill="#f5c542"/>`;
    }
  }
  face += `<ellipse cx="50" cy="${faceCy}" rx="${faceRx}" ry="${faceRy}" fill="${skin}"/>`;

  // Beard sits on the face, under the features.
  if (extras.has('beard')) {
    face += `<path d="M29.5 48C29.5 64 38 73 50 73C62 73 70.5 64 70.5 48C68 58 63 61.5 57 61.5C54 58.8 46 58.8 43 61.5C37 61.5 32 58 29.5 48Z" fill="${hair}"/>`;
  }
  if (extras.has('stubble')) {
    face += `<path d="M31 52C32 64 40 70.5 50 70.5C60 70.5 68 64 69 52C66 60 61 63 50 63C39 63 34 60 31 52Z" fill="${hair}" opacity="0.28"/>`;
  }

  // Front hair and head wear.
  let top = '';
  if (hf) top += `<path d="${hf}" fill="${hair}"/>`;
  if (p.hair === 'curly' || p.hair === 'afro') {
    top += `<path d="${hf}" fill="none" stroke="${darken(hair, 0.25)}" stroke-width="1.2" stroke-dasharray="3 4" opacity="0.5"/>`;
  }
  if (p.hair === 'bun') top += `<path d="M43 26.5C46 28 54 28 57 26.5" stroke="${darken(hair, 0.3)}" stroke-width="1.6" fill="none"/>`;
  if (p.hair === 'braids') {
    for (const x of [31.5, 68.5]) {
      for (let k = 0; k < 4; k++) top += `<ellipse cx="${x}" cy="${56 + k * 7}" rx="4.6" ry="4.2" fill="${hair}" stroke="${darken(hair, 0.25)}" stroke-width="0.9"/>`;
    }
  }
  if (p.hair === 'cap') {
    const c = p.cloth;
    top += `<path d="M29.5 50C29 45 29.5 41 31 38L33 45ZM70.5 50C71 45 70.5 41 69 38L67 45Z" fill="${hair}"/>`;
    top += `<path d="M28.5 42C28.5 26 38 18.5 50 18.5C62 18.5 71.5 26 71.5 42Z" fill="${c}"/>`;
    top += `<path d="M28 42C38 38.5 62 38.5 72 42C78 42.5 84 44 86 46.5C80 48.5 72 46.8 66 45.6C56 44 40 44.3 28 46Z" fill="${darken(c, 0.2)}"/>`;
    top += `<circle cx="50" cy="19.5" r="2.4" fill="${darken(c, 0.2)}"/>`;
  }
  if (p.hair === 'beanie') {
    const c = p.cloth;
    top += `<path d="M28.5 45C28 27 38 17 50 17C62 17 72 27 71.5 45Z" fill="${c}"/>`;
    top += `<rect x="27" y="37" width="46" height="9.5" rx="4.5" fill="${darken(c, 0.16)}"/>`;
    top += `<circle cx="50" cy="14.5" r="5.2" fill="${lighten(c, 0.35)}"/>`;
  }
  if (p.hair === 'hijab') {
    const c = p.cloth;
    top += `<path d="M31 44C32 30 40 24.5 50 24.5C60 24.5 68 30 69 44C70 32 62 21 50 21C38 21 30 32 31 44Z" fill="${lighten(c, 0.18)}"/>`;
  }
  if (p.hair === 'ghutra') {
    const c = p.cloth || '#f7f7f5';
    top += `<path d="M30.5 48C30.5 34 39 28 50 28C61 28 69.5 34 69.5 48C71.5 31 62 23 50 23C38 23 28.5 31 30.5 48Z" fill="${darken(c, 0.06)}"/>`;
    top += `<path d="M29.5 27.5C33 24 42 22.5 50 22.5C58 22.5 67 24 70.5 27.5C67 30 58 31 50 31C42 31 33 30 29.5 27.5Z" fill="none" stroke="#24242a" stroke-width="3.4" stroke-linejoin="round"/>`;
  }

  // Features.
  const ey = faceCy + 1.5;
  let feat = '';
  const brow = p.hair === 'ghutra' || p.hair === 'hijab' ? HAIR.dark : hair === HAIR.white || hair === HAIR.grey ? darken(hair, 0.35) : darken(hair, 0.1);
  feat += `<path d="M38 ${ey - 7.5}Q42 ${ey - 10} 46 ${ey - 7.8}M54 ${ey - 7.8}Q58 ${ey - 10} 62 ${ey - 7.5}" stroke="${brow}" stroke-width="2.2" stroke-linecap="round" fill="none"/>`;
  if (extras.has('sunglasses')) {
    feat += `<rect x="33.5" y="${ey - 6}" width="14" height="10" rx="4" fill="#1f2937"/><rect x="52.5" y="${ey - 6}" width="14" height="10" rx="4" fill="#1f2937"/>`;
    feat += `<path d="M47.5 ${ey - 2}H52.5" stroke="#1f2937" stroke-width="2"/>`;
    feat += `<path d="M36 ${ey - 3.5}L40 ${ey - 3.5}" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round" opacity="0.6"/>`;
  } else {
    if (extras.has('wink')) {
      feat += `<circle cx="42" cy="${ey}" r="3.3" fill="${INK}"/>`;
      feat += `<path d="M54.5 ${ey + 0.5}Q58 ${ey - 3} 61.5 ${ey + 0.5}" stroke="${INK}" stroke-width="2.4" stroke-linecap="round" fill="none"/>`;
    } else {
      feat += `<circle cx="42" cy="${ey}" r="3.3" fill="${INK}"/><circle cx="58" cy="${ey}" r="3.3" fill="${INK}"/>`;
      feat += `<circle cx="43.1" cy="${ey - 1.1}" r="1.05" fill="#ffffff"/><circle cx="59.1" cy="${ey - 1.1}" r="1.05" fill="#ffffff"/>`;
    }
    if (extras.has('glasses')) {
      const g = p.glassColor || '#27303f';
      feat += `<circle cx="42" cy="${ey}" r="6.6" fill="#ffffff" fill-opacity="0.18" stroke="${g}" stroke-width="2.1"/>`;
      feat += `<circle cx="58" cy="${ey}" r="6.6" fill="#ffffff" fill-opacity="0.18" stroke="${g}" stroke-width="2.1"/>`;
      feat += `<path d="M48.6 ${ey - 0.5}Q50 ${ey - 2} 51.4 ${ey - 0.5}" stroke="${g}" stroke-width="2" fill="none"/>`;
    }
  }
  if (!extras.has('beard')) {
    feat += `<ellipse cx="36" cy="${ey + 8}" rx="4" ry="2.6" fill="#f2707f" opacity="${p.skin >= 4 ? 0.3 : 0.38}"/>`;
    feat += `<ellipse cx="64" cy="${ey + 8}" rx="4" ry="2.6" fill="#f2707f" opacity="${p.skin >= 4 ? 0.3 : 0.38}"/>`;
  }
  if (extras.has('freckles')) {
    for (const [x, y] of [[34, 8], [37, 10], [35.5, 11.5], [66, 8], [63, 10], [64.5, 11.5]]) {
      feat += `<circle cx="${x}" cy="${ey + y - 2}" r="0.8" fill="${darken(skin, 0.35)}"/>`;
    }
  }
  feat += `<path d="M48.5 ${ey + 5}Q50 ${ey + 6.6} 51.5 ${ey + 5}" stroke="${darken(skin, 0.3)}" stroke-width="1.5" stroke-linecap="round" fill="none"/>`;
  if (extras.has('moustache')) {
    feat += `<path d="M41.5 ${ey + 11}C44 ${ey + 7} 48 ${ey + 7.5} 50 ${ey + 9}C52 ${ey + 7.5} 56 ${ey + 7} 58.5 ${ey + 11}C55 ${ey + 10} 53 ${ey + 10.6} 50 ${ey + 11}C47 ${ey + 10.6} 45 ${ey + 10} 41.5 ${ey + 11}Z" fill="${hair}"/>`;
  }
  const my = ey + 11.5;
  const lip = p.skin >= 4 ? '#5a2a2a' : '#8a3b3b';
  if (p.mouth === 'grin') {
    feat += `<path d="M42.5 ${my - 1}Q50 ${my - 0.2} 57.5 ${my - 1}Q56.5 ${my + 7} 50 ${my + 7}Q43.5 ${my + 7} 42.5 ${my - 1}Z" fill="${lip}"/>`;
    feat += `<path d="M43.6 ${my - 0.6}Q50 ${my + 0.1} 56.4 ${my - 0.6}L56 ${my + 1.6}Q50 ${my + 2.4} 44 ${my + 1.6}Z" fill="#ffffff"/>`;
  } else if (p.mouth === 'small') {
    feat += `<path d="M46 ${my}Q50 ${my + 3} 54 ${my}" stroke="${lip}" stroke-width="2.4" stroke-linecap="round" fill="none"/>`;
  } else {
    feat += `<path d="M43 ${my - 0.6}Q50 ${my + 5.5} 57 ${my - 0.6}" stroke="${lip}" stroke-width="2.6" stroke-linecap="round" fill="none"/>`;
  }
  return back + body + face + top + feat;
}

// Animal friends, each a small drawing in the same flat style.
const animals = {
  cat: () => {
    const f = '#f2a65a';
    const d = darken(f, 0.25);
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="${f}"/>` +
      `<path d="M27 40L25 15L45 28ZM73 40L75 15L55 28Z" fill="${f}"/><path d="M29 34L28 20L40 28ZM71 34L72 20L60 28Z" fill="#f7c6c6"/>` +
      `<ellipse cx="50" cy="50" rx="26" ry="24" fill="${f}"/>` +
      `<path d="M43 27L46 36M50 26V36M57 27L54 36" stroke="${d}" stroke-width="2.4" stroke-linecap="round"/>` +
      `<ellipse cx="50" cy="60" rx="11" ry="8" fill="#fff3e6"/>` +
      eyes(41, 59, 49, INK) +
      `<path d="M47.5 56.5H52.5L50 59.5Z" fill="#e8707f"/>` +
      `<path d="M50 59.5V61.5M45.5 62.5Q50 65.5 54.5 62.5" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" fill="none"/>` +
      `<path d="M22 55L35 57M22 61L35 60M78 55L65 57M78 61L65 60" stroke="${d}" stroke-width="1.3" stroke-linecap="round"/>`
    );
  },
  fox: () => {
    const f = '#ee7a33';
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="${f}"/><path d="M38 79L50 92L62 79Z" fill="#ffffff"/>` +
      `<path d="M24 42L22 14L45 30ZM76 42L78 14L55 30Z" fill="${f}"/><path d="M27 35L26 20L39 29ZM73 35L74 20L61 29Z" fill="#3a2a24"/>` +
      `<path d="M24 46C24 32 36 25 50 25C64 25 76 32 76 46C76 62 62 73 50 73C38 73 24 62 24 46Z" fill="${f}"/>` +
      `<path d="M24 47C30 52 40 54 46 60C48 66 50 73 50 73C38 73 26 63 24 47ZM76 47C70 52 60 54 54 60C52 66 50 73 50 73C62 73 74 63 76 47Z" fill="#fff7f0"/>` +
      eyes(40, 60, 47, INK) +
      `<ellipse cx="50" cy="66" rx="4" ry="3" fill="${INK}"/>`
    );
  },
  bear: () => {
    const f = '#a8744f';
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="${f}"/>` +
      `<circle cx="29" cy="27" r="9" fill="${f}"/><circle cx="71" cy="27" r="9" fill="${f}"/><circle cx="29" cy="27" r="4.5" fill="#e8b992"/><circle cx="71" cy="27" r="4.5" fill="#e8b992"/>` +
      `<ellipse cx="50" cy="49" rx="25" ry="24" fill="${f}"/>` +
      `<ellipse cx="50" cy="59" rx="11" ry="8.5" fill="#e8c29f"/>` +
      eyes(40, 60, 47, INK) +
      `<ellipse cx="50" cy="55.5" rx="4.2" ry="3" fill="${INK}"/>` +
      `<path d="M50 58V61M46 62.5Q50 65.5 54 62.5" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" fill="none"/>`
    );
  },
  panda: () =>
    `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="#2f2f36"/>` +
    `<circle cx="28" cy="28" r="9" fill="#2f2f36"/><circle cx="72" cy="28" r="9" fill="#2f2f36"/>` +
    `<ellipse cx="50" cy="49" rx="25" ry="24" fill="#ffffff"/>` +
    `<ellipse cx="40" cy="48" rx="6.5" ry="8" transform="rotate(25 40 48)" fill="#2f2f36"/><ellipse cx="60" cy="48" rx="6.5" ry="8" transform="rotate(-25 60 48)" fill="#2f2f36"/>` +
    `<circle cx="40.5" cy="47" r="2.6" fill="#ffffff"/><circle cx="59.5" cy="47" r="2.6" fill="#ffffff"/>` +
    `<ellipse cx="50" cy="58" rx="4" ry="2.8" fill="#2f2f36"/>` +
    `<path d="M50 60V62M46.5 63.5Q50 66 53.5 63.5" stroke="#2f2f36" stroke-width="1.6" stroke-linecap="round" fill="none"/>`,
  rabbit: () => {
    const f = '#f1ece6';
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="#b8d7f0"/>` +
      `<ellipse cx="39" cy="20" rx="7" ry="18" transform="rotate(-10 39 20)" fill="${f}"/><ellipse cx="61" cy="20" rx="7" ry="18" transform="rotate(10 61 20)" fill="${f}"/>` +
      `<ellipse cx="39" cy="21" rx="3.2" ry="13" transform="rotate(-10 39 21)" fill="#f6b8c6"/><ellipse cx="61" cy="21" rx="3.2" ry="13" transform="rotate(10 61 21)" fill="#f6b8c6"/>` +
      `<ellipse cx="50" cy="53" rx="23" ry="22" fill="${f}"/>` +
      eyes(41, 59, 51, INK) +
      `<ellipse cx="35" cy="60" rx="4" ry="2.6" fill="#f2707f" opacity="0.35"/><ellipse cx="65" cy="60" rx="4" ry="2.6" fill="#f2707f" opacity="0.35"/>` +
      `<path d="M47.5 58H52.5L50 61Z" fill="#e8707f"/>` +
      `<path d="M50 61V63M46.5 64Q50 67 53.5 64" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" fill="none"/>`
    );
  },
  owl: () => {
    const f = '#8d6e63';
    return (
      `<path d="M18 100C18 70 30 56 50 56C70 56 82 70 82 100Z" fill="${f}"/><path d="M34 100C34 80 40 72 50 72C60 72 66 80 66 100Z" fill="#d7c0a8"/>` +
      `<path d="M24 44C24 28 36 20 50 20C64 20 76 28 76 44C76 60 64 68 50 68C36 68 24 60 24 44Z" fill="${f}"/>` +
      `<path d="M24 30L22 16L36 24ZM76 30L78 16L64 24Z" fill="${f}"/>` +
      `<circle cx="39" cy="44" r="10" fill="#ffffff"/><circle cx="61" cy="44" r="10" fill="#ffffff"/>` +
      `<circle cx="39" cy="44" r="5" fill="${INK}"/><circle cx="61" cy="44" r="5" fill="${INK}"/><circle cx="40.5" cy="42.5" r="1.6" fill="#ffffff"/><circle cx="62.5" cy="42.5" r="1.6" fill="#ffffff"/>` +
      `<path d="M46 53L54 53L50 60Z" fill="#f5b301"/>`
    );
  },
  robot: () =>
    `<path d="M16 100C16 88 26 80 50 80C74 80 84 88 84 100Z" fill="#7c8db5"/><rect x="40" y="84" width="20" height="8" rx="3" fill="#5eead4"/>` +
    `<path d="M50 22V12" stroke="#5b6b92" stroke-width="3"/><circle cx="50" cy="10" r="4.5" fill="#f43f5e"/>` +
    `<rect x="44" y="68" width="12" height="12" fill="#5b6b92"/>` +
    `<rect x="24" y="22" width="52" height="48" rx="14" fill="#a9b8d9"/><rect x="19" y="38" width="6" height="16" rx="3" fill="#5b6b92"/><rect x="75" y="38" width="6" height="16" rx="3" fill="#5b6b92"/>` +
    `<rect x="30" y="31" width="40" height="27" rx="9" fill="#273149"/>` +
    `<circle cx="41" cy="44" r="4.5" fill="#5eead4"/><circle cx="59" cy="44" r="4.5" fill="#5eead4"/>` +
    `<path d="M42 62H58" stroke="#5b6b92" stroke-width="3" stroke-linecap="round"/>`,
  penguin: () =>
    `<path d="M14 100C14 84 28 74 50 74C72 74 86 84 86 100Z" fill="#263042"/><path d="M32 100C32 86 40 80 50 80C60 80 68 86 68 100Z" fill="#ffffff"/>` +
    `<ellipse cx="50" cy="46" rx="26" ry="27" fill="#263042"/>` +
    `<path d="M50 31C60 31 68 38 68 50C68 62 60 69 50 69C40 69 32 62 32 50C32 38 40 31 50 31Z" fill="#ffffff"/>` +
    `<path d="M50 35C44 35 40 39 40 43C44 41 47 41 50 43C53 41 56 41 60 43C60 39 56 35 50 35Z" fill="#263042"/>` +
    eyes(42, 58, 49, INK) +
    `<path d="M45 55H55L50 61Z" fill="#f59e0b"/>` +
    `<ellipse cx="36" cy="59" rx="3.6" ry="2.4" fill="#f2707f" opacity="0.4"/><ellipse cx="64" cy="59" rx="3.6" ry="2.4" fill="#f2707f" opacity="0.4"/>`,
  koala: () => {
    const f = '#9aa3ad';
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="${f}"/>` +
      `<circle cx="25" cy="34" r="13" fill="${f}"/><circle cx="75" cy="34" r="13" fill="${f}"/><circle cx="25" cy="34" r="7.5" fill="#eef0f3"/><circle cx="75" cy="34" r="7.5" fill="#eef0f3"/>` +
      `<ellipse cx="50" cy="50" rx="24" ry="23" fill="${f}"/>` +
      eyes(40, 60, 46, INK) +
      `<ellipse cx="50" cy="57" rx="6.5" ry="8.5" fill="#3b3f47"/>` +
      `<path d="M44.5 67.5Q50 70.5 55.5 67.5" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" fill="none"/>`
    );
  },
  lion: () => {
    const m = '#c2692b';
    const f = '#f4b860';
    return (
      `<path d="M14 100C14 86 28 78 50 78C72 78 86 86 86 100Z" fill="${f}"/>` +
      `<path d="M50 14L58 20L68 17L71 27L81 31L78 41L85 50L78 58L80 69L70 71L65 80L55 77L50 84L45 77L35 80L30 71L20 69L22 58L15 50L22 41L19 31L29 27L32 17L42 20Z" fill="${m}"/>` +
      `<ellipse cx="50" cy="50" rx="21" ry="21" fill="${f}"/>` +
      `<circle cx="33" cy="33" r="4.5" fill="${f}"/><circle cx="67" cy="33" r="4.5" fill="${f}"/>` +
      eyes(42, 58, 47, INK) +
      `<ellipse cx="50" cy="60" rx="9.5" ry="7" fill="#fff1dc"/>` +
      `<path d="M46.5 56H53.5L50 60Z" fill="#6b3b22"/>` +
      `<path d="M50 60V62M46 63Q50 66 54 63" stroke="${INK}" stroke-width="1.6" stroke-linecap="round" fill="none"/>`
    );
  },
};

function eyes(x1, x2, y, ink) {
  return (
    `<circle cx="${x1}" cy="${y}" r="3.4" fill="${ink}"/><circle cx="${x2}" cy="${y}" r="3.4" fill="${ink}"/>` +
    `<circle cx="${x1 + 1.1}" cy="${y - 1.1}" r="1.1" fill="#ffffff"/><circle cx="${x2 + 1.1}" cy="${y - 1.1}" r="1.1" fill="#ffffff"/>`
  );
}

// The people: [skin 0..5, hair, hair colour, background hue, shirt hue, mouth, extras, cloth]
const PEOPLE = [
  [1, 'short', 'dark', 200, 10, 'smile', []],
  [2, 'long', 'black', 330, 170, 'grin', ['earrings']],
  [4, 'short', 'black', 40, 220, 'smile', ['beard']],
  [0, 'bob', 'blonde', 270, 150, 'smile', ['freckles']],
  [3, 'hijab', 'black', 160, 340, 'grin', [], '#e25d7a'],
  [5, 'afro', 'black', 20, 260, 'grin', []],
  [2, 'ghutra', 'black', 210, 0, 'smile', ['moustache'], '#fafafa'],
  [1, 'ponytail', 'auburn', 120, 280, 'smile', []],
  [4, 'buzz', 'black', 300, 45, 'smile', ['glasses']],
  [0, 'spiky', 'brown', 180, 15, 'grin', []],
  [3, 'bun', 'dark', 50, 200, 'smile', ['earrings']],
  [2, 'cap', 'dark', 230, 30, 'grin', [], '#ef4444'],
  [5, 'braids', 'black', 90, 320, 'smile', []],
  [1, 'short', 'grey', 25, 210, 'smile', ['glasses', 'moustache']],
  [3, 'hijab', 'black', 250, 30, 'smile', [], '#2f6fb5'],
  [0, 'wavy', 'brown', 140, 350, 'grin', []],
  [4, 'curly', 'black', 350, 190, 'smile', ['stubble']],
  [2, 'beanie', 'black', 190, 25, 'smile', [], '#f59e0b'],
  [1, 'long', 'blonde', 215, 90, 'smile', ['glasses']],
  [3, 'short', 'dark', 100, 0, 'grin', ['beard']],
  [5, 'bald', 'black', 280, 170, 'smile', ['beard', 'glasses']],
  [0, 'bun', 'rose', 170, 260, 'grin', []],
  [2, 'spiky', 'black', 10, 230, 'smile', ['sunglasses']],
  [4, 'hijab', 'black', 45, 250, 'grin', [], '#6d5bd0'],
  [1, 'curly', 'auburn', 240, 130, 'smile', ['freckles']],
  [3, 'ghutra', 'black', 150, 220, 'smile', ['beard'], '#fafafa'],
  [2, 'bob', 'black', 60, 300, 'smile', ['glasses']],
  [0, 'short', 'blonde', 320, 200, 'grin', []],
  [5, 'long', 'black', 200, 40, 'smile', ['earrings']],
  [1, 'cap', 'brown', 80, 260, 'smile', [], '#2563eb'],
  [4, 'ponytail', 'dark', 290, 160, 'grin', []],
  [2, 'buzz', 'dark', 130, 10, 'smile', ['stubble']],
  [3, 'wavy', 'plum', 35, 180, 'smile', []],
  [0, 'bald', 'grey', 190, 280, 'grin', ['glasses', 'moustache']],
  [1, 'hijab', 'black', 110, 200, 'smile', [], '#0f9d8a'],
  [5, 'short', 'black', 340, 100, 'smile', ['glasses']],
  [2, 'curly', 'brown', 260, 20, 'grin', []],
  [3, 'beanie', 'dark', 0, 150, 'smile', ['beard'], '#14b8a6'],
  [4, 'bun', 'black', 220, 340, 'smile', []],
  [1, 'spiky', 'teal', 30, 230, 'grin', []],
  [0, 'long', 'grey', 160, 320, 'smile', ['glasses', 'earrings']],
  [2, 'short', 'black', 275, 60, 'smile', ['wink']],
  [3, 'afro', 'dark', 195, 350, 'smile', ['earrings']],
  [5, 'cap', 'black', 55, 210, 'smile', ['stubble'], '#f97316'],
  [2, 'braids', 'auburn', 305, 140, 'grin', ['freckles']],
];

const ANIMALS = [
  ['cat', 190],
  ['fox', 150],
  ['bear', 95],
  ['panda', 140],
  ['rabbit', 330],
  ['owl', 45],
  ['robot', 265],
  ['penguin', 195],
  ['koala', 110],
  ['lion', 20],
];

// Drawing of avatar n (0..54) as the inner part of a 100 x 100 picture.
function avatarBody(n, id) {
  let hue;
  let inner;
  if (n < PEOPLE.length) {
    const [skin, hair, hairColor, bgHue, shirtHue, mouth, extras, cloth] = PEOPLE[n];
    hue = bgHue;
    inner = person({ skin, hair, hairColor, shirt: hsl(shirtHue, 0.55, 0.52), mouth, extras, cloth });
  } else {
    const [kind, bgHue] = ANIMALS[n - PEOPLE.length];
    hue = bgHue;
    inner = animals[kind]();
  }
  const bgTop = hsl(hue, 0.72, 0.86);
  const bgBottom = hsl(hue, 0.6, 0.72);
  const defs =
    radialGradient(`b${id}`, [[0, bgTop], [1, bgBottom]], 0.5, 0.3, 0.75) +
    `<clipPath id="c${id}"><circle cx="50" cy="50" r="50"/></clipPath>`;
  const body =
    `<circle cx="50" cy="50" r="50" fill="url(#b${id})"/>` +
    `<g clip-path="url(#c${id})"><g transform="translate(50 60) scale(1.1) translate(-50 -60)">${inner}</g></g>`;
  return { defs, body };
}

export function avatarSvg(n, size) {
  const { defs, body } = avatarBody(n, n);
  return svgDoc(size, size, `<g transform="scale(${size / 100})">${body}</g>`, defs);
}

// U0..U44 and ANDROID_U0..ANDROID_U54, all shown at 28 x 28.
export function avatarPictures() {
  const out = [];
  for (let n = 0; n <= 54; n++) {
    const svg = avatarSvg(n, 28);
    out.push({ name: `ANDROID_U${n}`, width: 28, height: 28, svg });
    if (n <= 44) out.push({ name: `U${n}`, width: 28, height: 28, svg });
  }
  return out;
}

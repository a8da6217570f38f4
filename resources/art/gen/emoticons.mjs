// Emoticons E<id>: Twemoji pictures as GIFs (the chat page shows them as GIF
// data), drawn at twice their display size. The extra group moves: each
// animation is a transform of the picture over one loop, sampled in frames.
import { fmt, twemoji } from './lib.mjs';

// Ids 1..193 in order (193 is not an emoticon id but is in the pack).
// Group 1 (1-48): faces; group 2 (49-96): more faces and characters;
// group 3 (97-144): hands, gestures and people; group 4 (145-192): hearts,
// flowers, weather, food, celebration and things.
const STATIC = `
1f60a 1f603 1f609 1f61b 1f602 1f923 1f60d 1f618 1f60e 1f622 1f62d 1f621 1f62e 1f633 1f610 1f60f
1f644 1f634 1f914 1f607 1f600 1f601 1f606 1f605 1f642 1f643 1f60b 1f61c 1f92a 1f61d 1f917 1f92d
1f92b 1f910 1f636 1f611 1f612 1f62c 1f60c 1f614 1f62a 1f924 1f637 1f912 1f915 1f922 1f927 1f973
1f970 1f929 1f61a 1f619 1f972 1f911 1f928 1f62f 1f632 1f97a 1f626 1f627 1f628 1f630 1f625 1f631
1f616 1f623 1f61e 1f613 1f629 1f62b 1f971 1f624 1f620 1f92c 1f608 1f47f 1f480 1f47b 1f47d 1f916
1f4a9 1f921 1f976 1f975 1f635 1f92f 1f920 1f9d0 1f913 1f63a 1f638 1f639 1f63b 1f63c 1f640 1f63f
1f44d 1f44e 1f44c 270c 1f91e 1f91f 1f918 1f919 1f448 1f449 1f446 1f447 261d 270b 1f91a 1f590
1f596 1f44b 1f44f 1f64c 1f450 1f932 1f91d 1f64f 270d 1f4aa 1f44a 270a 1f91b 1f91c 1faf6 1f440
1f441 1f444 1f48b 1f64b 1f645 1f646 1f481 1f937 1f926 1f647 1f483 1f57a 1f451 1f3a9 1f576 1f48d
2764 1f9e1 1f49b 1f49a 1f499 1f49c 1f5a4 1f497 1f494 1f495 1f496 1f498 1f339 1f338 1f33b 1f337
1f490 1f319 2b50 1f31e 1f308 26a1 1f525 2744 2615 1f375 1f370 1f382 1f36b 1f355 1f349 1f353
1f389 1f38a 1f381 1f388 1f3c6 1f3b5 1f3a4 1f3ae 26bd 1f4f7 1f4f1 1f4a1 1f4af 2705 274c 2753
2728`
  .trim()
  .split(/\s+/);

// The extra group: id, emoji, display size, animation.
const EXTRA = [
  [209, '1f493', 28, 'pulse'],
  [210, '1f31f', 28, 'twinkle'],
  [232, '1f423', 28, 'wobble'],
  [242, '1f98b', 28, 'flap'],
  [243, '1f36d', 28, 'spin'],
  [252, '1f3b6', 28, 'bounce'],
  [257, '1f33a', 28, 'sway'],
  [258, '2600', 28, 'turn'],
  [283, '1f981', 52, 'nod'],
  [284, '1f43c', 52, 'nod'],
  [298, '1f9f8', 52, 'sway'],
  [299, '1f430', 52, 'bounce'],
  [310, '1f436', 52, 'wobble'],
  [312, '1f984', 52, 'nod'],
  [321, '1f49d', 52, null],
  [323, '1f54a', 52, null],
  [324, '1f49e', 96, 'revolve'],
  [326, '1f942', 52, 'clink'],
];

const TAU = Math.PI * 2;

// Each animation: frame count, delay per frame (1/100 s), padding of the
// canvas around the 36-unit emoji, and the transform at phase t in [0, 1).
const ANIMATIONS = {
  pulse: {
    frames: 12,
    delay: 7,
    pad: 1.5,
    at: (t) => {
      const beat = Math.max(0, Math.sin(t * TAU * 2)) * (t < 0.5 ? 1 : 0.6);
      return scaleAbout(18, 19, 0.9 + 0.14 * beat);
    },
  },
  twinkle: {
    frames: 12,
    delay: 8,
    pad: 3,
    at: (t) => `${rotateAbout(18, 18, 14 * Math.sin(t * TAU))} ${scaleAbout(18, 18, 0.93 + 0.07 * Math.cos(t * TAU * 2))}`,
    sparkles: true,
  },
  wobble: { frames: 10, delay: 8, pad: 3, at: (t) => rotateAbout(18, 34, 9 * Math.sin(t * TAU)) },
  flap: {
    frames: 10,
    delay: 7,
    pad: 2,
    at: (t) => `translate(0 ${fmt(-1.5 * Math.sin(t * TAU))}) ${scaleXY(18, 18, 0.45 + 0.55 * Math.abs(Math.cos(t * Math.PI)), 1)}`,
  },
  spin: { frames: 12, delay: 8, pad: 4, at: (t) => rotateAbout(18, 18, 360 * t) },
  bounce: {
    frames: 10,
    delay: 7,
    pad: 4,
    at: (t) => {
      const h = Math.abs(Math.sin(t * Math.PI));
      const squash = t < 0.1 || t > 0.9 ? 0.06 : 0;
      return `translate(0 ${fmt(-5 * h + 2)}) ${scaleXY(18, 36, 1 + squash, 1 - squash)}`;
    },
  },
  sway: { frames: 12, delay: 9, pad: 3, at: (t) => rotateAbout(18, 36, 7 * Math.sin(t * TAU)) },
  turn: { frames: 12, delay: 9, pad: 2, at: (t) => `${rotateAbout(18, 18, 45 * t)} ${scaleAbout(18, 18, 0.95 + 0.05 * Math.cos(t * TAU))}` },
  nod: {
    frames: 12,
    delay: 8,
    pad: 3,
    at: (t) => `translate(0 ${fmt(1.2 * Math.sin(t * TAU * 2))}) ${rotateAbout(18, 30, 5 * Math.sin(t * TAU))}`,
  },
  clink: {
    frames: 14,
    delay: 7,
    pad: 4,
    at: (t) => `${rotateAbout(18, 30, 8 * Math.sin(t * TAU))} ${scaleAbout(18, 20, 1 + 0.05 * Math.max(0, Math.cos(t * TAU)))}`,
    sparkles: true,
  },
  revolve: {
    frames: 34,
    delay: 6,
    pad: 6,
    at: (t) => `${rotateAbout(18, 18, 360 * t)} ${scaleAbout(18, 18, 0.92 + 0.08 * Math.max(0, Math.sin(t * TAU * 2)))}`,
    sparkles: true,
  },
};

function rotateAbout(x, y, deg) {
  return `rotate(${fmt(deg)} ${x} ${y})`;
}

function scaleAbout(x, y, s) {
  return scaleXY(x, y, s, s);
}

function scaleXY(x, y, sx, sy) {
  return `translate(${fmt(x)} ${fmt(y)}) scale(${fmt(sx)} ${fmt(sy)}) translate(${fmt(-x)} ${fmt(-y)})`;
}

// Small four-pointed glints that fade in and out around the picture.
function sparkles(t, pad) {
  const spots = [
    [-pad * 0.45, 4, 0],
    [36 + pad * 0.4, 9, 0.33],
    [31, 36 + pad * 0.45, 0.66],
    [3, 33, 0.5],
  ];
  let out = '';
  for (const [x, y, phase] of spots) {
    const a = Math.max(0, Math.sin((t + phase) * TAU));
    if (a < 0.05) continue;
    const r = 2.6 * a + 0.6;
    const q = r * 0.25;
    out +=
      `<path fill="#ffd43b" stroke="#f59f00" stroke-width="0.35" d="M${fmt(x)} ${fmt(y - r)}Q${fmt(x + q)} ${fmt(y - q)} ${fmt(x + r)} ${fmt(y)}` +
      `Q${fmt(x + q)} ${fmt(y + q)} ${fmt(x)} ${fmt(y + r)}Q${fmt(x - q)} ${fmt(y + q)} ${fmt(x - r)} ${fmt(y)}Q${fmt(x - q)} ${fmt(y - q)} ${fmt(x)} ${fmt(y - r)}Z"/>`;
  }
  return out;
}

function frameSvg(size, code, pad, transform, extra) {
  const v = 36 + 2 * pad;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="${-pad} ${-pad} ${v} ${v}">` +
    `<g transform="${transform}">${twemoji(code)}</g>${extra}</svg>\n`
  );
}

export function emoticonPictures() {
  const out = [];
  STATIC.forEach((code, i) => {
    out.push({ name: `E${i + 1}`, width: 56, height: 56, frames: [frameSvg(56, code, 0.6, '', '')], delays: [0] });
  });
  for (const [id, code, display, anim] of EXTRA) {
    const size = display * 2;
    if (!anim) {
      out.push({ name: `E${id}`, width: size, height: size, frames: [frameSvg(size, code, 0.6, '', '')], delays: [0] });
      continue;
    }
    const a = ANIMATIONS[anim];
    const frames = [];
    for (let f = 0; f < a.frames; f++) {
      const t = f / a.frames;
      frames.push(frameSvg(size, code, a.pad, a.at(t), a.sparkles ? sparkles(t, a.pad) : ''));
    }
    out.push({ name: `E${id}`, width: size, height: size, frames, delays: frames.map(() => a.delay) });
  }
  return out;
}

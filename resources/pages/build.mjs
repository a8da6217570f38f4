// Builds the profile, photo and editor pages of the resource pack: each page's
// markup with its style sheets, fonts, icons and scripts inlined, so that the
// page loads nothing. Fonts and style sheets come from the npm packages of
// resources/art/package-lock.json.
//
//   node build.mjs NODE_MODULES OUTDIR
//
// Writes OUTDIR/profile_android.html (the viewer and editor page),
// OUTDIR/photo.html and OUTDIR/profile.html (the reference pages of the
// photo-page self-test). Exits 1 with a message when a source is missing.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [modules, outDir] = process.argv.slice(2);
if (!modules || !outDir) {
  console.error('usage: node build.mjs NODE_MODULES OUTDIR');
  process.exit(2);
}

const kMime = { '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf', '.svg': 'image/svg+xml' };

function source(name) {
  return fs.readFileSync(path.join(here, name), 'utf8');
}

function dataUrl(file) {
  const mime = kMime[path.extname(file)];
  if (!mime) throw new Error(`no type known for ${file}`);
  return `data:${mime};base64,${fs.readFileSync(file).toString('base64')}`;
}

// A style sheet of a package with every url() it names replaced by the data
// URL of that file.
function inlineSheet(file) {
  const dir = path.dirname(file);
  return fs.readFileSync(file, 'utf8').replace(/url\((["']?)([^"')]+)\1\)/g, (whole, quote, url) => {
    if (url.startsWith('data:')) return whole;
    return `url("${dataUrl(path.resolve(dir, url))}")`;
  });
}

// @font-face rules of a Fontsource family for the given weights and subsets,
// with the subsets' unicode ranges as the package states them.
function fontFaces(pkg, family, weights, subsets) {
  const dir = path.join(modules, '@fontsource', pkg);
  const rules = [];
  for (const weight of weights) {
    const css = fs.readFileSync(path.join(dir, `${weight}.css`), 'utf8');
    for (const subset of subsets) {
      const file = path.join(dir, 'files', `${pkg}-${subset}-${weight}-normal.woff2`);
      const block = css.split('@font-face').find((b) => b.includes(`${pkg}-${subset}-${weight}-normal.woff2`));
      const range = block && /unicode-range:\s*([^;]+);/.exec(block);
      if (!range) throw new Error(`no unicode range for ${file}`);
      rules.push(`@font-face{font-family:'${family}';font-style:normal;font-display:block;` +
        `font-weight:${weight};src:url("${dataUrl(file)}") format('woff2');unicode-range:${range[1]};}`);
    }
  }
  return rules.join('\n');
}

// The icons the pages draw, from Font Awesome Free's SVG files: name ->
// [width, height, path].
const kIcons = {
  eye: 'solid/eye', microphone: 'solid/microphone', ban: 'solid/ban', user: 'solid/user',
  'venus-mars': 'solid/venus-mars', cake: 'solid/cake-candles', flag: 'solid/flag', location: 'solid/location-dot',
  heart: 'solid/heart', briefcase: 'solid/briefcase', 'arrow-left': 'solid/arrow-left',
  'arrow-right': 'solid/arrow-right', trash: 'solid/trash-can', plus: 'solid/plus', send: 'solid/paper-plane',
  key: 'solid/key', palette: 'solid/palette', clock: 'solid/clock', images: 'solid/images', quote: 'solid/quote-left',
  comments: 'solid/comments', globe: 'solid/earth-americas', exclamation: 'solid/exclamation', image: 'solid/image',
  facebook: 'brands/facebook-f', instagram: 'brands/instagram', youtube: 'brands/youtube', tiktok: 'brands/tiktok',
};

function icons() {
  const table = {};
  for (const [name, file] of Object.entries(kIcons)) {
    const svg = fs.readFileSync(path.join(modules, '@fortawesome/fontawesome-free/svgs', `${file}.svg`), 'utf8');
    const box = /viewBox="0 0 (\d+) (\d+)"/.exec(svg);
    const d = /<path d="([^"]+)"/.exec(svg);
    if (!box || !d) throw new Error(`unreadable icon ${file}`);
    table[name] = [Number(box[1]), Number(box[2]), d[1]];
  }
  // X's mark, which this Font Awesome version does not have: two crossing strokes.
  table.x = [512, 512, 'M64 48h120l264 416H328zM448 48h-56L272 200l34 52zM64 464h56l126-160-34-52z'];
  return table;
}

const kPolicy = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; " +
  "img-src data:; font-src data:; connect-src 'none'; form-action 'none'; base-uri 'none'";

// One page: the body markup between the head (policy, title, styles) and the
// scripts.
function page({ title, styles, body, scripts }) {
  return `<!DOCTYPE html>
<html lang="en" dir="ltr">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="${kPolicy}">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${title}</title>
${styles.map((s) => `<style>\n${s}\n</style>`).join('\n')}
</head>
<body>
${body}
${scripts.map((s) => `<script>\n${s}\n</script>`).join('\n')}
</body>
</html>
`;
}

const common = source('common.js').replace('/*@icons*/{}', JSON.stringify(icons()));
const fontawesome = ['fontawesome', 'solid', 'regular', 'brands'].map((sheet) =>
  inlineSheet(path.join(modules, '@fortawesome/fontawesome-free/css', `${sheet}.css`)));
const kufi = fontFaces('noto-kufi-arabic', 'Noto Kufi Arabic', [400, 700], ['arabic', 'latin', 'latin-ext']);

const pages = {
  'profile_android.html': page({
    title: 'Zuna profile',
    styles: [fontFaces('tajawal', 'Tajawal', [500, 700], ['arabic', 'latin']), source('android.css')],
    body: source('android.html'),
    scripts: [common, source('android.js')],
  }),
  'photo.html': page({
    title: 'Zuna photo',
    styles: [...fontawesome, kufi, source('photo.css')],
    body: source('photo.html'),
    scripts: [common, source('photo.js')],
  }),
  'profile.html': page({
    title: 'Zuna profile',
    styles: [inlineSheet(path.join(modules, 'bootstrap/dist/css/bootstrap.css')), ...fontawesome, kufi,
      source('profile.css')],
    body: source('profile.html'),
    scripts: [common, source('profile.js')],
  }),
};

fs.mkdirSync(outDir, { recursive: true });
for (const [name, text] of Object.entries(pages)) {
  const tmp = path.join(outDir, name + '.new');
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, path.join(outDir, name));
}

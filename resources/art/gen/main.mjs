// Writes every picture of the resource pack into OUTDIR: composes SVG sources
// (OUTDIR/src), renders them with rsvg-convert (several at a time), assembles
// the emoticon GIFs with ImageMagick and lists the pictures in
// OUTDIR/pictures.txt as "P:NAME=/absolute/path" lines; the pictures of the
// form texts go to OUTDIR/forms and are not listed. Only pictures whose
// source changed are made again. Exit code 1 with a message on failure.
// Usage: node main.mjs MODULES_DIR OUTDIR [FAMILY...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { setModulesDir, writeIfChanged } from './lib.mjs';
import { iconPictures, royalRibbon } from './icons.mjs';
import { avatarPictures } from './avatars.mjs';
import { nameStylePictures } from './namestyles.mjs';
import { logoPictures } from './logos.mjs';
import { emoticonPictures } from './emoticons.mjs';
import { formPictures } from './forms.mjs';

const [modulesDir, outDir, ...only] = process.argv.slice(2);
if (!modulesDir || !outDir) {
  console.error('usage: node main.mjs MODULES_DIR OUTDIR [FAMILY...]');
  process.exit(2);
}
setModulesDir(modulesDir);
const rsvg = process.env.RSVG_CONVERT || 'rsvg-convert';
const magick = process.env.IM_CONVERT || '/usr/bin/convert';
const srcDir = path.join(outDir, 'src');
const pngDir = path.join(outDir, 'png');

// ImageMagick options of the GIFs, before and after the frames; part of
// each GIF's recorded recipe, so that a change makes the GIFs again.
const gifOptions = ['-background', 'none', '-dispose', 'Background', '-loop', '0'];
const gifFinish = ['-channel', 'A', '-threshold', '50%', '+channel', '+dither'];

const families = {
  icons: () => [...iconPictures(), royalRibbon()],
  avatars: avatarPictures,
  namestyles: nameStylePictures,
  logos: logoPictures,
  emoticons: emoticonPictures,
  forms: formPictures,
};

const mtime = (f) => {
  try {
    return fs.statSync(f).mtimeMs;
  } catch {
    return -1;
  }
};

function run(cmd, args) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, MAGICK_THREAD_LIMIT: '1', OMP_NUM_THREADS: '1' };
    const p = spawn(cmd, args, { stdio: ['ignore', 'ignore', 'pipe'], env });
    let err = '';
    p.stderr.on('data', (d) => (err += d));
    p.on('error', reject);
    p.on('close', (code) => {
      if (code === 0) return resolve();
      const line = `${cmd} ${args.join(' ')}`;
      reject(new Error(`${line.length > 300 ? line.slice(0, 300) + '...' : line}: ${err.trim()}`));
    });
  });
}

async function pool(jobs, width) {
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) await jobs[next++]();
  };
  await Promise.all(Array.from({ length: Math.max(1, width) }, worker));
}

// Job that renders one SVG file to a PNG of the given size when the PNG is
// missing or older than its source.
function renderJob(svgFile, pngFile, w, h) {
  if (mtime(pngFile) > mtime(svgFile)) return null;
  return async () => {
    await run(rsvg, ['-w', String(w), '-h', String(h), '-f', 'png', '-o', `${pngFile}.tmp`, svgFile]);
    fs.renameSync(`${pngFile}.tmp`, pngFile);
  };
}

async function main() {
  const names = only.length ? only : Object.keys(families);
  const pictures = [];
  for (const f of names) {
    if (!families[f]) throw new Error(`unknown family ${f}`);
    pictures.push(...families[f]());
  }
  const seen = new Set();
  const renders = [];
  const gifs = [];
  const manifest = [];
  for (const p of pictures) {
    if (seen.has(p.name)) throw new Error(`duplicate picture ${p.name}`);
    seen.add(p.name);
    if (p.frames) {
      const frameFiles = p.frames.map((svg, i) => {
        const s = path.join(srcDir, p.name, `${i}.svg`);
        const png = path.join(pngDir, p.name, `${i}.png`);
        writeIfChanged(s, svg);
        fs.mkdirSync(path.dirname(png), { recursive: true });
        const job = renderJob(s, png, p.width, p.height);
        if (job) renders.push(job);
        return png;
      });
      const gif = path.join(outDir, `${p.name}.gif`);
      const order = path.join(srcDir, p.name, 'frames.txt');
      writeIfChanged(order, `${[...gifOptions, ...gifFinish].join(' ')}\n${p.delays.join(' ')}\n`);
      gifs.push({ gif, frameFiles, delays: p.delays, order });
      manifest.push(`P:${p.name}=${path.resolve(gif)}`);
    } else {
      const s = path.join(srcDir, `${p.name}.svg`);
      const png = path.join(outDir, p.file || `${p.name}.png`);
      writeIfChanged(s, p.svg);
      fs.mkdirSync(path.dirname(png), { recursive: true });
      const job = renderJob(s, png, p.width, p.height);
      if (job) renders.push(job);
      if (!p.file) manifest.push(`P:${p.name}=${path.resolve(png)}`);
    }
  }
  const width = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  await pool(renders, width);
  const stale = gifs.filter((g) => {
    const t = mtime(g.gif);
    return t < mtime(g.order) || g.frameFiles.some((f) => mtime(f) >= t);
  });
  // Binary transparency (GIF): alpha is cut at one half; every frame is a
  // whole picture and is cleared to the background, which is the transparent
  // colour, before the next one is drawn (GDI+ fills with the background
  // colour). Several GIFs are written by one ImageMagick process.
  const gifArgs = (g) => {
    const args = ['(', ...gifOptions];
    g.frameFiles.forEach((f, i) => args.push('-delay', String(g.delays[i]), f));
    return args.concat([...gifFinish, '-write', g.gif, '+delete', ')']);
  };
  const batches = [];
  for (const g of stale) {
    const last = batches[batches.length - 1];
    if (last && last.frames + g.frameFiles.length <= 60) {
      last.items.push(g);
      last.frames += g.frameFiles.length;
    } else {
      batches.push({ items: [g], frames: g.frameFiles.length });
    }
  }
  const gifJobs = batches.map((b) => () =>
    run(magick, [...b.items.flatMap(gifArgs), '-size', '1x1', 'xc:none', 'null:']).catch((e) => {
      for (const g of b.items) fs.rmSync(g.gif, { force: true });
      throw e;
    }),
  );
  await pool(gifJobs, width);
  console.log(`art: ${renders.length} pictures rendered, ${stale.length} GIFs assembled, ${manifest.length} pictures listed`);
  writeIfChanged(path.join(outDir, 'pictures.txt'), manifest.join('\n') + '\n');
}

main().catch((e) => {
  console.error(`art: ${e.message}`);
  process.exit(1);
});

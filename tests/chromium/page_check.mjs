// The profile, photo and editor pages of the resource pack in real Chromium,
// hosted as the program's HTML view hosts them. Runs the two page self-tests
// with the pack's own phase scripts and writes their results as the program
// does: OUT/android-profile.txt and OUT/photo-page.txt with their captures.
// Then takes pictures of every view in English and Arabic:
// OUT/{viewer,info,photos,photo,editor,social,password}-{en,ar}.png, and
// checks that the photo page keeps a comment being typed (OUT/photo-draft.txt,
// OUT/photo-draft-{en,ar}.png).
//
//   node --experimental-websocket page_check.mjs PACK OUT
//
// Exits 0 when every check passed and no request left the page. With
// ZUNA_PAGE_FAULT naming one of kFaults, that fault is put into the viewer
// page before its self-test, so that the checks can be seen to fail.
import fs from 'node:fs';
import path from 'node:path';

import { Browser, HostedPage } from './cdp.mjs';

const kLocalUrl = 'https://zuna.localhost/profile';
const [packFile, outDir] = process.argv.slice(2);
if (!packFile || !outDir) {
  console.error('usage: page_check.mjs PACK OUT');
  process.exit(2);
}

// The entries of a resource pack: "ZPK1", a count, 72-byte directory entries
// (name, offset, size), then the data.
function readPack(file) {
  const block = fs.readFileSync(file);
  if (block.toString('latin1', 0, 4) !== 'ZPK1') throw new Error(`${file} is not a resource pack`);
  const entries = new Map();
  const count = block.readUInt32LE(4);
  for (let i = 0; i < count; ++i) {
    const at = 8 + 72 * i;
    const name = block.toString('latin1', at, at + 56).replace(/\0.*$/s, '');
    const offset = Number(block.readBigUInt64LE(at + 56));
    const size = Number(block.readBigUInt64LE(at + 64));
    entries.set(name, block.subarray(offset, offset + size));
  }
  return entries;
}

// A result file of one self-test: "PASS label" or "FAIL label" lines and a
// summary.
class SelfTestLog {
  constructor(file) {
    this.file = file;
    this.lines = [];
    this.passed = 0;
    this.failed = 0;
  }

  check(ok, label) {
    this.lines.push(`${ok ? 'PASS' : 'FAIL'} ${label}`);
    if (ok) ++this.passed;
    else ++this.failed;
  }

  finish(summary = true) {
    if (summary) this.lines.push(`SUMMARY passed=${this.passed} failed=${this.failed}`);
    fs.writeFileSync(this.file, this.lines.join('\n') + '\n');
    console.log(`${path.basename(this.file)}:\n${this.lines.join('\n')}`);
  }
}

// Hands each page message, in order, to `handle` until it returns 'done' or
// `ms` have passed; false on timeout.
async function pump(page, handle, ms) {
  const deadline = Date.now() + ms;
  let next = 0;
  for (;;) {
    while (next < page.messages.length) {
      let message = null;
      try {
        message = JSON.parse(page.messages[next]);
      } catch (e) {
        // not JSON: ignored, as the program does
      }
      ++next;
      if (message && typeof message === 'object' && (await handle(message)) === 'done') return true;
    }
    const left = deadline - Date.now();
    if (left <= 0) return false;
    const seen = next;
    await page.until(() => page.messages.length > seen, left);
  }
}

const pages = [];
async function openPage(browser, width, height) {
  const page = await HostedPage.open(browser, kLocalUrl, width, height);
  pages.push(page);
  return page;
}

const text = (entry) => (entry ? entry.toString('utf8') : '');

// Faults of a page, each a script run in it once it has loaded.
const kFaults = {
  // the editor's Save posts its message twice
  'double-save': `(() => { const post = window.zunaPage.post;
    window.zunaPage.post = (action, fields) => { post(action, fields); if (action === 'saveProfile') post(action, fields); }; })()`,
  // the password form's Show Characters switch lost its class
  'no-show-switch': `(() => { const el = window.zunaPage.el;
    window.zunaPage.el = (tag, name, content) => el(tag, name && name.replace('show-password', 'show-chars'), content); })()`,
  // the name is written as markup
  'markup-name': `(() => { const render = window.zunaRender;
    window.zunaRender = (m) => { render(m); document.querySelector('.name').innerHTML = m.name; }; })()`,
  // the profile loads a picture from the network
  'remote-picture': `(() => { const render = window.zunaRender;
    window.zunaRender = (m) => { render(m); const i = document.createElement('img');
      i.src = 'https://pictures.example/p.png'; document.body.appendChild(i); }; })()`,
};
const fault = process.env.ZUNA_PAGE_FAULT || '';
if (fault && !kFaults[fault]) {
  console.error(`unknown fault ${fault}; known: ${Object.keys(kFaults).join(' ')}`);
  process.exit(2);
}

async function androidSelfTest(browser, pack) {
  const log = new SelfTestLog(path.join(outDir, 'android-profile.txt'));
  const html = pack.get('H:PROFILE_ANDROID');
  log.check(!!html && html.length > 100000, 'Android profile resource and embedded Tajawal fonts are packed');
  if (!html) return log.finish(false);
  const phases = text(pack.get('J:ANDROID_PROFILE_CHECK'));
  const page = await openPage(browser, 560, 760);
  if (!(await page.load(html.toString('utf8')))) {
    log.check(false, 'Android profile browser initializes');
    return log.finish();
  }
  if (fault) await page.run(kFaults[fault]);
  const run = (phase) => page.run(`${phases}\nzunaAndroidCheck.run(${phase});`);
  const capture = async (suffix) => page.screenshot(path.join(outDir, 'android-profile.txt' + suffix));
  const seen = { saveProfile: 0, saveProfileRight: false, savePassword: 0, submitComment: 0, deleteComment: 0 };
  let fixture = null;
  await run(0);
  const finished = await pump(page, async (m) => {
    switch (m.action) {
      case 'saveProfile':
        ++seen.saveProfile;
        seen.saveProfileRight = !!m.profile && typeof m.profile === 'object' && !('currentPassword' in m.profile) &&
          m.profile.realName === 'Edited name';
        return;
      case 'savePassword':
        ++seen.savePassword;
        log.check(!!fixture && m.currentPassword === fixture.currentPassword && m.nameCode === fixture.nameCode &&
          m.newPassword === fixture.newPassword && m.confirmPassword === fixture.newPassword,
        'Password and immutable name code use the four correct separate fields');
        return;
      case 'submitComment':
        ++seen.submitComment;
        log.check(m.text === 'A real comment', 'Photo comment sends trimmed literal text');
        return;
      case 'deleteComment':
        ++seen.deleteComment;
        log.check(m.commentId === 'comment-1', 'Owned comment deletion routes the selected opaque id');
        return;
      case 'android-error':
        log.check(false, 'Page script error: ' + m.message);
        return;
      case 'android-check':
        break;
      default:
        return;
    }
    switch (m.phase) {
      case 0:
        log.check(m.circle && m.inside, 'Desktop portrait remains circular and the four statistic cards fit their content');
        log.check(m.rtl && m.font, 'Android Tajawal font and Arabic direction load locally');
        log.check(m.literal && m.local,
          'Profile names remain literal and browser receives no backend or remote resource URL');
        log.check(m.stats && m.presence, 'Four Android counters show real values and presence changes the signal bars');
        log.check(m.mood && m.tabs, 'Android profile tree retains mood plus Profile/Info/Photos tabs');
        log.check(await capture('.viewer.png'), 'Android profile viewer capture');
        await run(1);
        return;
      case 1:
        log.check(m.info && m.photos,
          'Windows info section lists all seven fields at once and the three-column photo grid renders actual model values');
        await run(2);
        return;
      case 2:
        fixture = m.expect && typeof m.expect === 'object' ? m.expect : null;
        log.check(m.fields && m.labels && m.expiry, 'Premium editor uses Android nine-field order, Info/Social/Photos and expiry');
        log.check(seen.saveProfile === 1 && seen.saveProfileRight, 'Editor Save retains changed fields in the local native bridge');
        log.check(await capture('.editor.png'), 'Android profile editor capture');
        await run(3);
        return;
      case 3:
        log.check(m.fields && m.visible && seen.savePassword === 1,
          'Password editor keeps four fields and original Show Characters toggle');
        await run(4);
        return;
      case 4:
        log.check(m.safe && seen.submitComment === 1 && seen.deleteComment === 1,
          'Android photo comments are literal and owner/comment actions are independently wired');
        await run(5);
        return;
      case 5:
        log.check(m.restricted, "Unregistered viewers cannot submit comments or delete others' photos");
        return 'done';
      default:
    }
  }, 45000);
  if (!finished) log.check(false, 'Android profile self-test completed before timeout');
  log.finish();
}

async function photoSelfTest(browser, pack) {
  const log = new SelfTestLog(path.join(outDir, 'photo-page.txt'));
  const photo = pack.get('H:PHOTO');
  const profile = pack.get('H:PROFILE');
  log.check(!!photo && !!profile && photo.length > 1000000 && profile.length > 1000000,
    'Recovered photo and profile resources are packed');
  if (!photo || !profile) return log.finish(false);
  const photoText = photo.toString('utf8');
  log.check(photoText.includes('Font Awesome Free 6.2.1') && !photoText.includes('Bootstrap v') &&
    !photoText.includes('/api/v1/') && !photoText.includes('zuna.chat'),
  'Photo resource has only source stylesheet dependency and no backend or original endpoint');
  const steps = text(pack.get('J:PHOTO_PAGE_CHECK'));
  const page = await openPage(browser, 640, 540);
  if (!(await page.load(photoText))) {
    log.check(false, 'Local photo engine/navigation ready');
    return log.finish();
  }
  const run = (step) => page.run(`${steps}\nzunaPhotoCheck.run(${JSON.stringify(step)});`);
  const seen = { deletePhoto: 0, legacyFlag: 0, flagDiscriminator: false, submitComment: 0, back: 0 };
  await run('verify');
  const finished = await pump(page, async (m) => {
    switch (m.action) {
      case 'deletePhoto':
        ++seen.deletePhoto;
        return;
      case 'legacyFlag':
        ++seen.legacyFlag;
        seen.flagDiscriminator = m.sourceDiscriminator === 'DLC:';
        return;
      case 'submitComment':
        ++seen.submitComment;
        return;
      case 'photo-error':
        log.check(false, 'Page script error: ' + m.message);
        return;
      case 'photo-verified':
        log.check(m.font && m.icons, 'Original Noto and Font Awesome fonts load from embedded cache assets');
        log.check(m.labels, 'All six original Arabic/English fixed labels are retained');
        log.check(m.own, 'OWN true shows delete and hides original flag');
        log.check(seen.legacyFlag === 0, 'Owned photo exposes no report flag event');
        log.check(m.draft, 'Unsupported comment capability leaves draft and submit disabled');
        log.check(m.literal && m.date, 'Native JSON caption/date model remains literal text');
        log.check(m.photo && m.local, 'Photo decodes locally without browser backend URLs');
        log.check(seen.deletePhoto === 1, 'Owned delete click produces only a local native bridge event');
        log.check(await page.screenshot(path.join(outDir, 'photo-page.txt.png')), 'Recovered photo-detail engine capture');
        await run('nonowner');
        return;
      case 'photo-nonowner':
        log.check(m.visibility && m.draft, 'OWN false keeps original flag visible, delete hidden, and comments disabled');
        log.check(seen.legacyFlag === 1 && seen.flagDiscriminator,
          'Nonowner flag emits a local opaque event for human-confirmed photo report');
        log.check(seen.submitComment === 0, 'Unsupported comments have no action wiring');
        return;
      case 'back':
        if (++seen.back !== 1) return;
        log.check(true, 'Original Back produces a local bridge event');
        if (!(await page.load(profile.toString('utf8')))) {
          log.check(false, 'Local photo engine/navigation ready');
          return 'done';
        }
        await run('returned');
        return;
      case 'photo-returned':
        log.check(m.photos && m.tabs === 3 && m.pageIndex === 2, 'Same HtmlView returns to recovered profile Photos page');
        log.check(m.albumReady, 'Returned Photos page contains the decoded fixture image');
        log.check(await page.screenshot(path.join(outDir, 'photo-page.txt.back.png')), 'Returned album engine capture');
        return 'done';
      default:
    }
  }, 30000);
  if (!finished) log.check(false, 'Photo self-test completed before timeout');
  log.finish();
}

// Pictures drawn in the page for the showcase: a portrait and album photos,
// as JPEG data URLs.
const kShowcasePictures = `(() => {
  const make = (w, h, draw) => { const c = document.createElement('canvas'); c.width = w; c.height = h;
    draw(c.getContext('2d'), w, h); return c.toDataURL('image/jpeg', 0.9); };
  const sky = (g, w, h, top, bottom) => { const s = g.createLinearGradient(0, 0, 0, h);
    s.addColorStop(0, top); s.addColorStop(1, bottom); g.fillStyle = s; g.fillRect(0, 0, w, h); };
  const hills = (g, w, h, colour, base, amp, phase) => { g.fillStyle = colour; g.beginPath(); g.moveTo(0, h);
    for (let x = 0; x <= w; x += 8) g.lineTo(x, base + Math.sin(x / w * 6 + phase) * amp + Math.sin(x / w * 17 + phase) * amp / 4);
    g.lineTo(w, h); g.fill(); };
  const portrait = make(320, 320, (g, w, h) => {
    sky(g, w, h, '#f6c9a8', '#c86b85');
    g.fillStyle = 'rgba(255,255,255,0.25)'; g.beginPath(); g.arc(250, 70, 60, 0, 7); g.fill();
    g.fillStyle = '#3b2a3f'; g.beginPath(); g.arc(160, 130, 70, Math.PI, 0); g.fill();
    g.fillStyle = '#f1c7a3'; g.beginPath(); g.ellipse(160, 150, 54, 64, 0, 0, 7); g.fill();
    g.fillStyle = '#3b2a3f'; g.beginPath(); g.ellipse(160, 100, 62, 30, 0, Math.PI, 0); g.fill();
    g.fillStyle = '#2d5d7b'; g.beginPath(); g.ellipse(160, 330, 120, 110, 0, Math.PI, 0); g.fill();
    g.fillStyle = '#3b2a3f'; g.beginPath(); g.arc(140, 150, 6, 0, 7); g.arc(180, 150, 6, 0, 7); g.fill();
    g.strokeStyle = '#b0555f'; g.lineWidth = 4; g.beginPath(); g.arc(160, 175, 16, 0.2, Math.PI - 0.2); g.stroke(); });
  const scenes = [['#7ec8f0', '#e8f6ff', '#5b8c5a', '#3f6e47', '#ffe27a'], ['#ff9a6b', '#ffd9a0', '#8a5a7a', '#5b3b5e', '#fff1c1'],
    ['#1d2b53', '#5d4d8f', '#2b2f4a', '#161a2e', '#f4f1d0'], ['#9fe0c9', '#eafff6', '#3c9d83', '#24705c', '#ffffff'],
    ['#f7c6d9', '#fff0f5', '#c27ba0', '#8e4f77', '#fffbe0']];
  const album = scenes.map(([a, b, c, d, sun], i) => make(360, 360, (g, w, h) => {
    sky(g, w, h, a, b); g.fillStyle = sun; g.beginPath(); g.arc(90 + i * 40, 110, 36, 0, 7); g.fill();
    hills(g, w, h, c, 230, 26, i); hills(g, w, h, d, 285, 20, i + 2); }));
  return { portrait, album };
})()`;

const kShowcase = {
  en: {
    name: 'Layla Haddad', statusLine: 'Coffee, code and a good playlist ☕',
    message: 'Hello! I host the Friday music room.',
    fields: { realName: 'Layla Haddad', gender: 'Female', birthDate: '14/03/1996', nationality: 'Jordanian',
      location: 'Amman', relationship: '', work: 'Interface designer' },
    caption: 'Sunset over the hills', date: '2026-11-28 18:42', draft: 'Those colours are unreal, where',
    comments: [
      { id: 'c1', username: 'Omar', text: 'What a view! Where was this taken?', createdAt: '2026-11-28 19:02', canDelete: false },
      { id: 'c2', username: 'Sara', text: 'Beautiful colours <3', createdAt: '2026-11-29 08:15', canDelete: true }],
    profile: { realName: 'Layla Haddad', gender: 'Female', birthDate: '14/03/1996', nationality: 'Jordanian',
      location: 'Amman', relationship: '', work: 'Interface designer', aboutMe: 'Hello! I host the Friday music room.',
      mood: 'Coffee, code and a good playlist', style: 3 },
    expiry: '12/08/2027',
  },
  ar: {
    name: 'ليلى حداد', statusLine: 'قهوة وبرمجة وقائمة أغانٍ جميلة ☕',
    message: 'مرحباً! أدير غرفة الموسيقى يوم الجمعة.',
    fields: { realName: 'ليلى حداد', gender: 'أنثى', birthDate: '14/03/1996', nationality: 'أردنية',
      location: 'عمّان', relationship: '', work: 'مصممة واجهات' },
    caption: 'غروب فوق التلال', date: '2026-11-28 18:42', draft: 'ألوان رائعة، أين كان',
    comments: [
      { id: 'c1', username: 'عمر', text: 'منظر رائع! أين التقطت هذه الصورة؟', createdAt: '2026-11-28 19:02', canDelete: false },
      { id: 'c2', username: 'سارة', text: 'ألوان جميلة جداً', createdAt: '2026-11-29 08:15', canDelete: true }],
    profile: { realName: 'ليلى حداد', gender: 'أنثى', birthDate: '14/03/1996', nationality: 'أردنية',
      location: 'عمّان', relationship: '', work: 'مصممة واجهات', aboutMe: 'مرحباً! أدير غرفة الموسيقى يوم الجمعة.',
      mood: 'قهوة وبرمجة وقائمة أغانٍ جميلة', style: 3 },
    expiry: '12/08/2027',
  },
};

async function showcase(browser, pack, language) {
  const page = await openPage(browser, 560, 760);
  const ok = await page.load(pack.get('H:PROFILE_ANDROID').toString('utf8'));
  if (!ok) throw new Error('the viewer page did not load');
  const pictures = await page.run(kShowcasePictures);
  const s = kShowcase[language];
  const social = [{ enabled: true, value: 'https://facebook.example/layla' }, { enabled: true, value: 'layla' },
    { enabled: true, value: 'layla' }, { enabled: true, value: 'layla' }, { enabled: false, value: '' }];
  const profile = (page, own) => ({
    language, accent: '#5B4B8A', name: s.name, portrait: pictures.portrait, cover: pictures.portrait,
    message: s.message, statusLine: s.statusLine, fields: s.fields,
    stats: { views: '1284', active: '76%', talking: '312', bans: '0', presenceLevel: '3' },
    social, album: pictures.album.map((dataUrl) => ({ dataUrl })).concat([{ dataUrl: '' }]), own, page,
  });
  const shot = (name) => page.screenshot(path.join(outDir, `${name}-${language}.png`));
  await page.run(`zunaRender(${JSON.stringify(profile(0, false))})`);
  await shot('viewer');
  await page.run(`zunaRender(${JSON.stringify(profile(1, false))})`);
  await shot('info');
  await page.run(`zunaRender(${JSON.stringify(profile(2, true))})`);
  await shot('photos');
  await page.run(`zunaImageRender(${JSON.stringify({
    language, accent: '#5B4B8A', dataUrl: pictures.album[1], caption: s.caption, date: s.date, own: false,
    commentsAllowed: true, comments: s.comments, busy: false,
    capabilities: { deletePhoto: false, submitComment: false, legacyFlag: true },
  })})`);
  await shot('photo');
  const editorModel = {
    profile: { ...s.profile, social }, premium: true, language, accent: '#5B4B8A', expiry: s.expiry, passwordMode: false,
  };
  await page.run(`zunaEditorRender(${JSON.stringify(editorModel)})`);
  await shot('editor');
  await page.run("document.querySelectorAll('.tabs button')[1].click()");
  await shot('social');
  await page.run("document.querySelectorAll('.tabs button')[0].click()");
  await page.run(`document.querySelector('.action').click();
    document.querySelectorAll('.edit-password input.entry').forEach((input, i) => { if (i < 2) input.value = 'secret12'; });`);
  await shot('password');
}

// The photo page keeps the comment being typed, its caret and its focus
// while the window draws the page again (as it does for every album picture
// that arrives and around a comment change), and starts an empty draft when
// the model's draftKey changes (a comment posted, another photo). Pictures
// OUT/photo-draft-{en,ar}.png show the kept draft.
const kDraftBox = "document.querySelector('.comment-form textarea')";

async function photoDraftCheck(browser, pack, log, language) {
  const page = await openPage(browser, 560, 760);
  if (!(await page.load(pack.get('H:PHOTO_ANDROID').toString('utf8')))) {
    log.check(false, `Photo page loads (${language})`);
    return;
  }
  const pictures = await page.run(kShowcasePictures);
  const s = kShowcase[language];
  const render = (fields) => page.run(`zunaImageRender(${JSON.stringify({
    language, accent: '#5B4B8A', dataUrl: pictures.album[1], caption: s.caption, date: s.date, own: true,
    commentsAllowed: true, comments: s.comments, busy: false, draftKey: 'p1:0',
    capabilities: { deletePhoto: true, submitComment: false, legacyFlag: false }, ...fields })})`);
  const box = () => page.run(`(() => { const b = ${kDraftBox};
    return b ? { text: b.value, start: b.selectionStart, end: b.selectionEnd, focused: document.activeElement === b } : null; })()`);
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  await render({ dataUrl: '' });
  await page.run(`${kDraftBox}.focus()`);
  await page.send('Input.insertText', { text: s.draft });
  await page.run(`${kDraftBox}.setSelectionRange(2, 5)`);
  const typed = await box();
  log.check(!!typed && typed.text === s.draft && typed.focused, `Typed comment reaches the comment box (${language})`);
  await render({});
  const afterPicture = await box();
  await render({ busy: true });
  await render({});
  const afterBusy = await box();
  log.check(same(afterPicture, typed) && same(afterBusy, typed),
    `Photo page keeps the typed comment, its caret and focus across renders (${language})`);
  log.check(await page.screenshot(path.join(outDir, `photo-draft-${language}.png`)),
    `Photo page with a kept draft capture (${language})`);
  await render({ draftKey: 'p1:1' });
  const afterPost = await box();
  await page.run(`${kDraftBox}.focus()`);
  await page.send('Input.insertText', { text: s.draft });
  await render({ draftKey: 'p2:1' });
  const otherPhoto = await box();
  log.check(!!afterPost && afterPost.text === '' && !!otherPhoto && otherPhoto.text === '',
    `A posted comment or another photo starts an empty draft (${language})`);
}

fs.mkdirSync(outDir, { recursive: true });
const pack = readPack(packFile);
let hostFailures = 0;
for (const name of ['H:PHOTO_ANDROID', 'H:PROFILE_EDITOR_ANDROID']) {
  if (!pack.get(name) || !pack.get('H:PROFILE_ANDROID') || !pack.get(name).equals(pack.get('H:PROFILE_ANDROID'))) {
    console.error(`${name} is not the viewer's document`);
    ++hostFailures;
  }
}
const browser = await Browser.launch();
const logs = [];
try {
  await androidSelfTest(browser, pack);
  await photoSelfTest(browser, pack);
  for (const language of ['en', 'ar']) await showcase(browser, pack, language);
  const draftLog = new SelfTestLog(path.join(outDir, 'photo-draft.txt'));
  for (const language of ['en', 'ar']) await photoDraftCheck(browser, pack, draftLog, language);
  draftLog.finish();
} finally {
  await browser.close();
}
// Every web request but the local page itself, refused or cancelled.
const left = pages.flatMap((page) => page.answered.filter(([url, status]) => !(url === kLocalUrl && status === 200)));
for (const [url, status] of left) console.error(`request left the page: ${status} ${url}`);
console.log(`requests refused: ${left.length}`);
const results = ['android-profile.txt', 'photo-page.txt', 'photo-draft.txt'].map((name) => fs.readFileSync(path.join(outDir, name), 'utf8'));
const allPassed = results.every((r) => !/^FAIL /m.test(r) && /^SUMMARY passed=\d+ failed=0$/m.test(r));
process.exit(allPassed && left.length === 0 && hostFailures === 0 ? 0 : 1);

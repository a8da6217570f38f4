// The chat page in real Chromium. Replays what real chat views sent their
// page (recorded under Wine: the page and the script calls per stage of the
// chat page self-test), probes each stage with the self-test's own probe file
// and writes its checks as PASS/FAIL lines and a SUMMARY to chat-page.txt.
// Then shows an English and an Arabic conversation, sent in the modern style,
// then the classic one and back, checks that the picture line shows its
// picture and takes 640 x 480 pictures of them. Also checks the host rules
// the page relies on.
//
//   node --experimental-websocket chat_page_test.mjs RECORD_DIR PROBES_JS
//
// Writes into $ZUNA_CHAT_PICTURES when set, else into RECORD_DIR. Exits 0
// when every check passed.
import fs from 'node:fs';
import path from 'node:path';

import { Browser, HostedPage } from './cdp.mjs';

const [recordDir, probesFile] = process.argv.slice(2);
const outDir = process.env.ZUNA_CHAT_PICTURES || recordDir;
const kStageMs = 10000;
const kCopyScript = "document.execCommand('copy')";

const selftest = JSON.parse(fs.readFileSync(path.join(recordDir, 'selftest.json'), 'utf8'));
const probes = fs.readFileSync(probesFile, 'utf8');
fs.mkdirSync(outDir, { recursive: true });

const lines = [];
let passed = 0;
let failed = 0;
function check(pass, label) {
  lines.push(`${pass ? 'PASS' : 'FAIL'} ${label}`);
  if (pass) ++passed;
  else ++failed;
}

let hostFailures = 0;
function hostCheck(pass, what) {
  if (!pass) {
    ++hostFailures;
    console.error(`host rule failed: ${what}`);
  }
}

// The host rules of the HTML view, seen from a page of the local address.
async function checkHost(browser) {
  const page = await HostedPage.open(browser, selftest.url);
  const local = selftest.url;
  const loaded = await page.load('<!DOCTYPE html><meta charset="utf-8"><body>host' +
    '<img id="d" src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"></body>');
  hostCheck(loaded, 'the local address serves the page');
  const refused = await page.run(`fetch(${JSON.stringify(local + '?q=1')}).then(r => r.status + ' ' + r.statusText)`);
  hostCheck(refused === '403 Local content only', `a query on the local address is refused (${refused})`);
  await page.run('fetch("https://example.com/x", {mode: "no-cors"}).catch(() => 0)');
  hostCheck(page.answered.some(([url, status]) => url === 'https://example.com/x' && status === 403),
    'another host is refused');
  const data = await page.run('new Promise(r => { const i = document.getElementById("d"); ' +
    'i.complete ? r(i.naturalWidth) : i.onload = () => r(i.naturalWidth); })');
  hostCheck(data === 1, 'a data: picture loads');
  await page.run('location.href = "#part"');
  hostCheck(await page.run('location.href') === local + '#part', 'a fragment of the page navigates');
  for (const target of [local + '?q=1', 'https://example.com/']) {
    await page.run(`location.href = ${JSON.stringify(target)}`);
    await new Promise((r) => setTimeout(r, 300));
    hostCheck(await page.run('location.href') === local + '#part', `a navigation to ${target} is cancelled`);
  }
  const before = page.messages.length;
  await page.run('chrome.webview.postMessage({action: "object"}); chrome.webview.postMessage("text")');
  await page.until(() => page.messages.length > before, 2000);
  hostCheck(page.messages.slice(before).join('|') === 'text', 'only string messages reach the host');
}

// The self-test's stages replayed and probed.
async function runStages(browser) {
  const page = await HostedPage.open(browser, selftest.url);
  if (!(await page.load(selftest.page))) {
    check(false, 'Browser chat engine initialization');
    return;
  }
  let copyDone = false;
  for (const stage of selftest.stages) {
    const from = page.messages.length;
    for (const call of stage.calls) {
      const value = await page.run(call);
      if (call === kCopyScript) copyDone = value === true;
    }
    await page.run(`${probes}\nzunaProbe.run(${JSON.stringify(stage.probe)});`);
    const answer = await page.nextMessage('test-' + stage.probe, from, kStageMs);
    if (!answer) {
      check(false, 'Browser chat self-test completed before timeout');
      return;
    }
    const seen = page.messages.slice(from).map((m) => JSON.parse(m));
    const senders = seen.filter((m) => m.action === 'chat-sender');
    const contexts = seen.filter((m) => m.action === 'chat-context');
    const firstId = (/\{id:"(\d+)"/.exec(selftest.stages[0].calls.find((c) => c.startsWith('zunaChatSync')) || '') ||
      [])[1];
    const host = {
      routing: senders.length === 1 && senders[0].id === firstId && contexts.length === 1,
      copy: copyDone,
    };
    for (const c of answer.checks) check(c.pass && (c.host ? host[c.host] === true : true), c.label);
  }
  check(await page.screenshot(path.join(outDir, 'chat-page-selftest.png')), 'Browser chat PNG capture');
}

// A recorded conversation with a selection inside its last message.
async function picture(browser, name) {
  const record = JSON.parse(fs.readFileSync(path.join(recordDir, `${name}.json`), 'utf8'));
  const page = await HostedPage.open(browser, selftest.url);
  hostCheck(await page.load(record.page), `the ${name} conversation loads`);
  for (const call of record.calls) await page.run(call);
  const sizes = await page.run(`Promise.all(Array.from(document.querySelectorAll('img.room-picture'),
    (i) => i.decode().then(() => i.naturalWidth + 'x' + i.naturalHeight, () => 'not loaded')))`);
  hostCheck(JSON.stringify(sizes) === '["160x100"]', `the ${name} conversation shows its picture (${sizes})`);
  await page.run(`(() => {
    const bodies = Array.from(document.querySelectorAll('body>div:not([hidden]) .t2'));
    const text = bodies.reverse().map((b) => document.createTreeWalker(b, NodeFilter.SHOW_TEXT).nextNode())
      .find((t) => t && t.length >= 8);
    const range = document.createRange();
    range.setStart(text, 0);
    range.setEnd(text, Math.min(text.length, 12));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  })()`);
  await page.screenshot(path.join(outDir, `chat-page-${name}.png`));
}

const browser = await Browser.launch();
try {
  await checkHost(browser);
  await runStages(browser);
  await picture(browser, 'en');
  await picture(browser, 'ar');
} finally {
  await browser.close();
}
lines.push(`SUMMARY passed=${passed} failed=${failed}`);
fs.writeFileSync(path.join(outDir, 'chat-page.txt'), lines.join('\n') + '\n');
console.log(lines.join('\n'));
process.exit(failed === 0 && hostFailures === 0 ? 0 : 1);

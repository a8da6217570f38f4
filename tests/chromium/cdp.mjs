// A headless Chromium driven over the DevTools protocol (Node 20's WebSocket,
// run with --experimental-websocket), and a page in it hosted the way the
// program's HTML view hosts its pages: one local address answered from
// memory, every other web request refused with 403, every other navigation
// cancelled, and a chrome.webview.postMessage that passes strings only.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const kDevToolsLine = /DevTools listening on (ws:\/\/\S+)/;

// Wine's Tahoma without its hand-made small sizes: their bitmaps lose letters
// when Chromium emboldens them. Their tables are renamed, so that no reader
// finds them.
function tahomaOutlinesOnly(file) {
  const font = fs.readFileSync('/usr/share/wine/fonts/tahoma.ttf');
  const tables = font.readUInt16BE(4);
  for (let i = 0; i < tables; ++i) {
    const at = 12 + 16 * i;
    const tag = font.toString('latin1', at, at + 4);
    if (tag === 'EBLC' || tag === 'EBDT' || tag === 'EBSC') font.write('x', at, 'latin1');
  }
  fs.writeFileSync(file, font);
}

// Fonts for the page: the system's and Wine's own Tahoma, which covers Arabic.
// Its bold face is left out: Wine's is lighter than the regular one, and
// Chromium emboldens the regular face well.
function fontConfig(dir) {
  const file = path.join(dir, 'fonts.conf');
  fs.mkdirSync(path.join(dir, 'fonts'));
  tahomaOutlinesOnly(path.join(dir, 'fonts', 'tahoma.ttf'));
  fs.writeFileSync(file, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>${dir}/fonts</dir>
  <cachedir>${dir}/fontconfig</cachedir>
</fontconfig>
`);
  return file;
}

export class Browser {
  static async launch() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zuna-chromium-'));
    const child = spawn('chromium', [
      '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
      '--remote-debugging-port=0', `--user-data-dir=${dir}/profile`, '--window-size=640,480',
      '--force-color-profile=srgb', 'about:blank',
    ], {
      env: { ...process.env, FONTCONFIG_FILE: fontConfig(dir) }, stdio: ['ignore', 'ignore', 'pipe'], detached: true,
    });
    const url = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text)), 20000);
      child.stderr.on('data', (chunk) => {
        text += chunk;
        const found = kDevToolsLine.exec(text);
        if (found) {
          clearTimeout(timer);
          resolve(found[1]);
        }
      });
      child.on('exit', (code) => reject(new Error(`chromium exited with ${code}: ${text}`)));
    });
    const browser = new Browser(child, dir, new WebSocket(url));
    await new Promise((resolve, reject) => {
      browser.ws.onopen = resolve;
      browser.ws.onerror = () => reject(new Error('no DevTools connection'));
    });
    return browser;
  }

  constructor(child, dir, ws) {
    this.child = child;
    this.dir = dir;
    this.ws = ws;
    this.nextId = 0;
    this.pending = new Map();
    this.listeners = new Set();
    ws.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id !== undefined) {
        const waiter = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (!waiter) return;
        if (message.error) waiter.reject(new Error(message.error.message));
        else waiter.resolve(message.result);
      } else {
        for (const listener of this.listeners) listener(message);
      }
    };
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.nextId;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  // Closes the browser, then ends what is left of its process group.
  async close() {
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.send('Browser.close').catch(() => {});
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    try {
      process.kill(-this.child.pid, 'SIGKILL');
    } catch (e) {
      // the group is gone already
    }
    this.ws.close();
    fs.rmSync(this.dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// The navigations that go on: the local page and its fragments.
export function isAllowedNavigation(local, url) {
  return url === local || url.startsWith(local + '#');
}

// A page (640 x 480 unless told) served the way the HTML view serves its page.
export class HostedPage {
  static async open(browser, localUrl, width = 640, height = 480) {
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new HostedPage(browser, sessionId, localUrl);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
      { width, height, deviceScaleFactor: 1, mobile: false });
    await page.send('Runtime.addBinding', { name: 'zunaHostPost' });
    await page.send('Page.addScriptToEvaluateOnNewDocument', {
      source: 'window.chrome = window.chrome || {};' +
        'window.chrome.webview = { postMessage: function (m) { if (typeof m === "string") zunaHostPost(m); } };',
    });
    await page.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
    return page;
  }

  constructor(browser, sessionId, localUrl) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.localUrl = localUrl;
    this.html = '';
    this.messages = [];
    this.waiters = new Set();
    this.answered = [];  // [url, status] of each web request the host answered
    browser.listeners.add((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.bindingCalled' && message.params.name === 'zunaHostPost') {
        this.messages.push(message.params.payload);
        for (const waiter of Array.from(this.waiters)) waiter();
      } else if (message.method === 'Fetch.requestPaused') {
        this.answer(message.params).catch(() => {});
      } else if (message.method === 'Page.loadEventFired') {
        this.loaded = true;
        for (const waiter of Array.from(this.waiters)) waiter();
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async answer({ requestId, request, resourceType }) {
    const url = request.url;
    if (resourceType === 'Document' && !isAllowedNavigation(this.localUrl, url)) {
      this.answered.push([url, 'cancelled']);
      return this.send('Fetch.failRequest', { requestId, errorReason: 'Aborted' });
    }
    if (!url.startsWith('http:') && !url.startsWith('https:'))
      return this.send('Fetch.continueRequest', { requestId });
    if (url === this.localUrl) {
      this.answered.push([url, 200]);
      return this.send('Fetch.fulfillRequest', {
        requestId, responseCode: 200, responsePhrase: 'OK',
        responseHeaders: [{ name: 'Content-Type', value: 'text/html; charset=utf-8' },
          { name: 'Cache-Control', value: 'no-store' }],
        body: Buffer.from(this.html, 'utf8').toString('base64'),
      });
    }
    this.answered.push([url, 403]);
    return this.send('Fetch.fulfillRequest', {
      requestId, responseCode: 403, responsePhrase: 'Local content only',
      responseHeaders: [{ name: 'Content-Type', value: 'text/plain' }], body: '',
    });
  }

  // Serves `html` at the local address and loads it; false when it failed.
  async load(html) {
    this.html = html;
    this.loaded = false;
    const result = await this.send('Page.navigate', { url: this.localUrl });
    if (result.errorText) return false;
    return this.until(() => this.loaded, 10000);
  }

  // Resolves true once `ready()` holds, false after `ms`.
  until(ready, ms) {
    if (ready()) return Promise.resolve(true);
    return new Promise((resolve) => {
      const check = () => {
        if (!ready()) return;
        this.waiters.delete(check);
        clearTimeout(timer);
        resolve(true);
      };
      const timer = setTimeout(() => {
        this.waiters.delete(check);
        resolve(false);
      }, ms);
      this.waiters.add(check);
    });
  }

  // The first message after `from` whose action is `action`, parsed; null
  // when none came within `ms`.
  async nextMessage(action, from, ms) {
    let found = null;
    await this.until(() => {
      for (let i = from; i < this.messages.length; ++i) {
        try {
          const message = JSON.parse(this.messages[i]);
          if (message && message.action === action) {
            found = message;
            return true;
          }
        } catch (e) {
          // not JSON: the host ignores it
        }
      }
      return false;
    }, ms);
    return found;
  }

  // Runs a script as the program does, counting as a user gesture; its value.
  async run(script) {
    const result = await this.send('Runtime.evaluate',
      { expression: script, userGesture: true, returnByValue: true, awaitPromise: true });
    return result.exceptionDetails ? undefined : result.result.value;
  }

  async screenshot(file) {
    await this.run('document.fonts.ready.then(() => new Promise(r => requestAnimationFrame(() => ' +
      'requestAnimationFrame(r))))');
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    return true;
  }
}

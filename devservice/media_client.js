'use strict';
// A signalling client of the media double for tests: joins over "/rtc" with
// the generated messages of @livekit/protocol and waits for responses by kind.

const { request, mediaRequire } = require('./harness');

const lk = mediaRequire('@livekit/protocol');
const WebSocket = mediaRequire('ws');

const WAIT_MS = 10000;

class SignalClient {
    // Connects with a fresh token for spec ({identity, canPublish, ...}); opts.ca for wss.
    static async join(base, spec, opts = {}) {
        const t = await request(base, '/__test/media/token', { body: spec, ca: opts.ca });
        const client = new SignalClient(`${t.json.url}/rtc?access_token=${encodeURIComponent(t.json.token)}&protocol=15`,
            opts);
        await client.opened;
        return client;
    }

    constructor(url, opts = {}) {
        this.received = [];
        this.waiters = [];
        this.handlers = new Map();
        this.ws = new WebSocket(url, { ca: opts.ca });
        this.ws.binaryType = 'nodebuffer';
        this.opened = new Promise((resolve, reject) => {
            this.ws.once('open', resolve);
            this.ws.once('error', reject);
            this.ws.once('unexpected-response', (req, res) => reject(new Error(`status ${res.statusCode}`)));
        });
        this.closed = new Promise((resolve) => this.ws.once('close', resolve));
        this.ws.on('message', (data) => {
            const message = lk.SignalResponse.fromBinary(new Uint8Array(data)).message;
            const handler = this.handlers.get(message.case);
            if (handler) {
                handler(message.value);
                return;
            }
            this.received.push(message);
            this.wake();
        });
    }

    wake() {
        for (const w of [...this.waiters]) {
            const i = this.received.findIndex((m) => m.case === w.kind);
            if (i < 0) continue;
            const [m] = this.received.splice(i, 1);
            this.waiters.splice(this.waiters.indexOf(w), 1);
            clearTimeout(w.timer);
            w.resolve(m.value);
        }
    }

    // From now on every response of that kind goes to fn instead of next().
    handle(kind, fn) {
        this.handlers.set(kind, fn);
    }

    // The next response of that kind ("join", "offer", ...), oldest first.
    next(kind, ms = WAIT_MS) {
        return new Promise((resolve, reject) => {
            const w = { kind, resolve };
            w.timer = setTimeout(() => {
                this.waiters.splice(this.waiters.indexOf(w), 1);
                reject(new Error(`no ${kind} within ${ms} ms; got ${this.received.map((m) => m.case)}`));
            }, ms);
            this.waiters.push(w);
            this.wake();
        });
    }

    // True when nothing of that kind arrives within ms.
    async none(kind, ms) {
        try {
            await this.next(kind, ms);
            return false;
        } catch {
            return true;
        }
    }

    send(message) {
        this.ws.send(new lk.SignalRequest({ message }).toBinary());
    }

    close() {
        this.ws.close();
        return this.closed;
    }
}

module.exports = { SignalClient, lk };

'use strict';
// Test control of the dev service: scripted replies with their wire modes and
// the log of received requests.

const http = require('http');

const MODES = new Set(['normal', 'chunked', 'close', 'drop', 'drop-after-body', 'huge', 'truncated', 'raw']);
const PIECE_BYTES = 64 * 1024;
const DEFAULT_CHUNKS = 3;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Checks a script request; returns the script or throws an Error whose message says what is wrong.
function parseScript(spec) {
    if (!spec || typeof spec !== 'object' || Array.isArray(spec)) throw new Error('script must be an object');
    const s = {
        method: spec.method === undefined ? null : String(spec.method).toUpperCase(),
        path: spec.path === undefined ? null : spec.path,
        prefix: spec.prefix === undefined ? null : spec.prefix,
        status: spec.status === undefined ? 200 : spec.status,
        headers: spec.headers || {},
        delayMs: spec.delayMs || 0,
        mode: spec.mode || (spec.hugeBytes !== undefined ? 'huge' : 'normal'),
        times: spec.times === undefined ? Infinity : spec.times,
        hugeBytes: spec.hugeBytes,
        chunks: spec.chunks,
        rawChunked: spec.rawChunked,
        raw: spec.raw,
    };
    if ((s.path === null) === (s.prefix === null)) throw new Error('give exactly one of path and prefix');
    if (typeof (s.path ?? s.prefix) !== 'string') throw new Error('path must be a string');
    if (!Number.isInteger(s.status) || s.status < 100 || s.status > 999) throw new Error('bad status');
    if (!MODES.has(s.mode)) throw new Error(`unknown mode ${s.mode}`);
    if (typeof s.headers !== 'object' || Array.isArray(s.headers)) throw new Error('headers must be an object');
    if (!Number.isFinite(s.delayMs) || s.delayMs < 0) throw new Error('bad delayMs');
    if (s.times !== Infinity && (!Number.isInteger(s.times) || s.times < 1)) throw new Error('bad times');
    if (s.mode === 'huge' && s.hugeBytes === undefined) throw new Error('huge needs hugeBytes');
    if (s.hugeBytes !== undefined && (!Number.isInteger(s.hugeBytes) || s.hugeBytes < 0)) {
        throw new Error('bad hugeBytes');
    }
    if (s.chunks !== undefined && (!Array.isArray(s.chunks) || !s.chunks.every((c) => typeof c === 'string'))) {
        throw new Error('chunks must be an array of strings');
    }
    if (s.rawChunked !== undefined && typeof s.rawChunked !== 'string') throw new Error('rawChunked must be text');
    if (s.mode === 'raw' && typeof s.raw !== 'string') throw new Error('raw mode needs raw text');
    if (spec.json !== undefined) {
        s.body = Buffer.from(JSON.stringify(spec.json));
        s.contentType = 'application/json; charset=utf-8';
    } else {
        s.body = Buffer.from(spec.body === undefined ? '' : String(spec.body));
        s.contentType = 'text/plain; charset=utf-8';
    }
    return s;
}

// Yields the body in pieces: the fixed body whole, or hugeBytes bytes of "a" in 64 KiB pieces.
function* bodyPieces(s) {
    if (s.hugeBytes === undefined) {
        if (s.body.length) yield s.body;
        return;
    }
    const piece = Buffer.alloc(PIECE_BYTES, 'a');
    for (let left = s.hugeBytes; left > 0; left -= PIECE_BYTES) {
        yield left >= PIECE_BYTES ? piece : piece.subarray(0, left);
    }
}

function bodyLength(s) {
    return s.hugeBytes === undefined ? s.body.length : s.hugeBytes;
}

// Splits a fixed body into a few chunks of roughly equal size.
function defaultChunks(body) {
    const size = Math.max(1, Math.ceil(body.length / DEFAULT_CHUNKS));
    const out = [];
    for (let i = 0; i < body.length; i += size) out.push(body.subarray(i, i + size));
    return out;
}

// Writes one piece, waiting while the stream is full; false once it has gone.
async function writePiece(stream, piece) {
    if (stream.destroyed || stream.writableEnded) return false;
    if (stream.write(piece)) return true;
    return new Promise((resolve) => {
        const done = (ok) => {
            stream.off('drain', onDrain);
            stream.off('close', onClose);
            resolve(ok);
        };
        const onDrain = () => done(true);
        const onClose = () => done(false);
        stream.on('drain', onDrain);
        stream.on('close', onClose);
    });
}

function headerBlock(status, headers) {
    let text = `HTTP/1.1 ${status} ${http.STATUS_CODES[status] || 'Status'}\r\n`;
    for (const [name, value] of Object.entries(headers)) text += `${name}: ${value}\r\n`;
    return text + '\r\n';
}

// The script's headers over the defaults, names compared without regard to case.
function withDefaults(s, extra) {
    const given = new Set(Object.keys(s.headers).map((name) => name.toLowerCase()));
    const out = {};
    for (const [name, value] of Object.entries({ 'Content-Type': s.contentType, ...extra })) {
        if (!given.has(name.toLowerCase())) out[name] = value;
    }
    return { ...out, ...s.headers };
}

// Sends the scripted reply for one request in the script's mode.
async function sendScripted(req, res, s) {
    const socket = req.socket;
    if (s.delayMs) await sleep(s.delayMs);
    if (socket.destroyed) return;
    switch (s.mode) {
    case 'drop':
        socket.destroy();
        return;
    case 'normal':
    case 'huge':
    case 'drop-after-body': {
        res.writeHead(s.status, withDefaults(s, { 'Content-Length': bodyLength(s) }));
        for (const piece of bodyPieces(s)) if (!(await writePiece(res, piece))) return;
        if (s.mode === 'drop-after-body') res.on('finish', () => socket.destroy());
        res.end();
        return;
    }
    case 'chunked': {
        if (s.rawChunked !== undefined) {
            socket.write(headerBlock(s.status, withDefaults(s, { 'Transfer-Encoding': 'chunked' })));
            socket.end(s.rawChunked);
            return;
        }
        res.writeHead(s.status, withDefaults(s, { 'Transfer-Encoding': 'chunked' }));
        res.flushHeaders();
        const pieces = s.chunks ? s.chunks.filter((c) => c.length) : s.hugeBytes === undefined
            ? defaultChunks(s.body) : bodyPieces(s);
        for (const piece of pieces) {
            if (!(await writePiece(res, piece))) return;
            await new Promise(setImmediate);
        }
        res.end();
        return;
    }
    case 'close':
    case 'truncated': {
        const extra = s.mode === 'close' ? { Connection: 'close' } : { 'Content-Length': bodyLength(s) };
        socket.write(headerBlock(s.status, withDefaults(s, extra)));
        let left = s.mode === 'close' ? Infinity : Math.floor(bodyLength(s) / 2);
        for (const piece of bodyPieces(s)) {
            if (left <= 0) break;
            const part = piece.length > left ? piece.subarray(0, left) : piece;
            left -= part.length;
            if (!(await writePiece(socket, part))) return;
        }
        socket.end();
        return;
    }
    case 'raw':
        socket.end(s.raw);
        return;
    }
}

// A control route whose body is a JSON object handed to `apply`; answers
// {"ok":true}, or 400 with `error` when the body is not an object or apply
// returns false.
function jsonRoute(error, apply) {
    return (body) => {
        let spec;
        try {
            spec = JSON.parse(body);
        } catch {
            spec = null;
        }
        const ok = !!spec && typeof spec === 'object' && !Array.isArray(spec) && apply(spec);
        return ok ? { status: 200, json: { ok: true } } : { status: 400, json: { ok: false, error } };
    };
}

class TestControl {
    // hooks of the server that owns it: resetState (), closeIdle (),
    // setGate (roomKey, pending, outcome), and expire, injectEvent, setVoice,
    // setUser, setRoom and seed, each given the request's object, and store ()
    // (the rooms' administration records).
    constructor(hooks) {
        this.hooks = hooks;
        this.scripts = [];
        this.log = [];
        this.routes = {
            'POST /__test/script': (body) => {
                try {
                    return { status: 200, json: { ok: true, scripts: this.addScript(JSON.parse(body)) } };
                } catch (err) {
                    return { status: 400, json: { ok: false, error: 'bad-script', detail: err.message } };
                }
            },
            'GET /__test/log': () => ({ status: 200, json: this.log }),
            'POST /__test/reset': () => {
                this.scripts = [];
                this.log = [];
                this.hooks.resetState();
                return { status: 200, json: { ok: true } };
            },
            'POST /__test/gate': jsonRoute('bad-gate', (spec) => this.hooks.setGate(spec.roomKey, spec.pending,
                spec.outcome)),
            'POST /__test/event': jsonRoute('bad-event', (spec) => this.hooks.injectEvent(spec)),
            'POST /__test/expire': jsonRoute('bad-expire', (spec) => this.hooks.expire(spec)),
            'POST /__test/voice': jsonRoute('bad-voice', (spec) => this.hooks.setVoice(spec)),
            'POST /__test/voice-service': jsonRoute('bad-voice-service', (spec) => this.hooks.setVoiceService(spec)),
            'POST /__test/user': jsonRoute('bad-user', (spec) => this.hooks.setUser(spec)),
            'POST /__test/room': jsonRoute('bad-room', (spec) => this.hooks.setRoom(spec)),
            'GET /__test/store': () => ({ status: 200, json: this.hooks.store() }),
            'POST /__test/seed': jsonRoute('bad-seed', (spec) => this.hooks.seed(spec)),
            'POST /__test/close-idle': () => {
                this.hooks.closeIdle();
                return { status: 200, json: { ok: true } };
            },
        };
    }

    // Answers a control request: {status, json}.
    handle(method, pathname, body) {
        const route = this.routes[`${method} ${pathname}`];
        return route ? route(body) : { status: 404, json: { ok: false, error: 'not-found' } };
    }

    addScript(spec) {
        const script = parseScript(spec);
        this.scripts.push(script);
        return this.scripts.length;
    }

    // The first script for this method and path, counted as used; null when none.
    takeScript(method, pathname) {
        const index = this.scripts.findIndex((s) => (!s.method || s.method === method)
            && (s.path !== null ? pathname === s.path : pathname.startsWith(s.prefix)));
        if (index < 0) return null;
        const script = this.scripts[index];
        script.times -= 1;
        if (script.times <= 0) this.scripts.splice(index, 1);
        return script;
    }

    record(entry) {
        this.log.push(entry);
    }
}

module.exports = { TestControl, sendScripted };

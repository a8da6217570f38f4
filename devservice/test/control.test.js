'use strict';
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const http = require('http');
const net = require('net');
const { startService, request, rawExchange, getRequest } = require('../harness');

const HEADER_END = '\r\n\r\n';
const replyComplete = (text) => text.includes(HEADER_END) && text.endsWith('0\r\n\r\n');

describe('test control', { timeout: 60000 }, () => {
    let svc;
    const script = (spec) => request(svc.url, '/__test/script', { body: spec });
    const log = async () => (await request(svc.url, '/__test/log')).json;
    const raw = (p, until) => rawExchange(svc.port, getRequest(p), until);

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => request(svc.url, '/__test/reset', { body: {} }));

    it('scripts a reply that takes precedence over the API', async () => {
        assert.equal((await script({ path: '/api/v1/rooms', status: 503, json: { ok: false, error: 'busy' },
            headers: { 'X-Extra': 'yes' } })).status, 200);
        const r = await request(svc.url, '/api/v1/rooms?x=1');
        assert.deepEqual([r.status, r.json, r.headers['x-extra']], [503, { ok: false, error: 'busy' }, 'yes']);
        assert.equal(r.headers['content-length'], String(r.text.length));
    });

    it('matches method, exact path or prefix, first script first, and counts times', async () => {
        await script({ method: 'post', prefix: '/api/v1/room/', body: 'first', times: 2 });
        await script({ prefix: '/api/v1/room/', body: 'second' });
        await script({ path: '/uploads/a.jpg', body: 'JPEG', headers: { 'Content-Type': 'image/jpeg' } });
        const bodies = [];
        for (let i = 0; i < 3; i++) bodies.push((await request(svc.url, '/api/v1/room/message', { body: {} })).text);
        bodies.push((await request(svc.url, '/api/v1/room/state')).text);
        assert.deepEqual(bodies, ['first', 'first', 'second', 'second']);
        const pic = await request(svc.url, '/uploads/a.jpg');
        assert.deepEqual([pic.text, pic.headers['content-type']], ['JPEG', 'image/jpeg']);
        assert.equal((await request(svc.url, '/uploads/a.jpgx')).status, 404);
    });

    it('falls back to the API once a script is used up', async () => {
        await script({ path: '/api/v1/rooms', status: 500, body: 'down', times: 1 });
        assert.equal((await request(svc.url, '/api/v1/rooms')).status, 500);
        assert.equal((await request(svc.url, '/api/v1/rooms')).json.ok, true);
    });

    it('refuses malformed scripts', async () => {
        for (const spec of [{}, { path: '/a', prefix: '/b' }, { path: '/a', mode: 'weird' }, { path: '/a', status: 42 },
            { path: '/a', mode: 'huge' }, { path: '/a', times: 0 }, { path: '/a', chunks: [1] }]) {
            const r = await script(spec);
            assert.deepEqual([r.status, r.json.error], [400, 'bad-script'], JSON.stringify(spec));
        }
        assert.equal((await request(svc.url, '/__test/script', { body: 'nope' })).status, 400);
        assert.equal((await request(svc.url, '/__test/nothing')).status, 404);
    });

    it('sends chunked replies in several chunks, or the given ones', async () => {
        await script({ path: '/a', json: { ok: true, text: 'abcdefghijklmnop' }, mode: 'chunked', times: 1 });
        const split = await raw('/a', replyComplete);
        assert.match(split.text, /\r\ntransfer-encoding: chunked\r\n/i);
        assert.doesNotMatch(split.text, /content-length/i);
        const sizes = split.text.slice(split.text.indexOf(HEADER_END) + 4).match(/^[0-9a-f]+\r\n/gm);
        assert.ok(sizes.length >= 3, split.text);

        await script({ path: '/b', mode: 'chunked', chunks: ['ab', '', 'cde'], times: 1 });
        const given = await raw('/b', replyComplete);
        assert.ok(given.text.endsWith(`${HEADER_END}2\r\nab\r\n3\r\ncde\r\n0\r\n\r\n`), given.text);
        assert.equal((await request(svc.url, '/b')).status, 404);
    });

    it('sends a raw chunked body as it is and then closes', async () => {
        await script({ path: '/a', mode: 'chunked', rawChunked: 'ffffffff\r\nabc' });
        const r = await raw('/a');
        assert.ok(r.closed);
        assert.match(r.text, /^HTTP\/1\.1 200 OK\r\n/);
        assert.match(r.text, /\r\nTransfer-Encoding: chunked\r\n/);
        assert.ok(r.text.endsWith(`${HEADER_END}ffffffff\r\nabc`), r.text);
    });

    it('ends a close-mode body by closing the connection', async () => {
        await script({ path: '/a', mode: 'close', body: 'until the end', headers: { 'content-type': 'text/x' } });
        const r = await raw('/a');
        assert.ok(r.closed);
        assert.doesNotMatch(r.text, /content-length|transfer-encoding/i);
        assert.deepEqual(r.text.match(/^content-type: .*$/gim), ['content-type: text/x']);
        assert.ok(r.text.endsWith(`${HEADER_END}until the end`));
        assert.equal((await request(svc.url, '/a')).text, 'until the end');
    });

    it('sends half of a truncated body and closes', async () => {
        await script({ path: '/a', mode: 'truncated', body: '0123456789' });
        const r = await raw('/a');
        assert.ok(r.closed);
        assert.match(r.text, /\r\nContent-Length: 10\r\n/);
        assert.ok(r.text.endsWith(`${HEADER_END}01234`));
    });

    it('sends raw reply text exactly', async () => {
        const wire = 'HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nhi';
        await script({ path: '/a', mode: 'raw', raw: wire });
        const r = await raw('/a');
        assert.deepEqual([r.text, r.closed], [wire, true]);
    });

    it('drops the connection without a reply, and after a full reply', async () => {
        await script({ path: '/api/v1/room/login', mode: 'drop' });
        await assert.rejects(request(svc.url, '/api/v1/room/login', { body: { username: 'x' } }),
            (e) => ['ECONNRESET', 'socket hang up'].some((m) => e.code === m || e.message === m));
        const entries = await log();
        assert.deepEqual([entries.length, entries[0].body], [1, '{"username":"x"}']);

        await script({ path: '/b', mode: 'drop-after-body', body: 'done' });
        const r = await raw('/b');
        assert.ok(r.closed);
        assert.match(r.text, /\r\nContent-Length: 4\r\n/);
        assert.ok(r.text.endsWith(`${HEADER_END}done`));
    });

    it('streams a huge body', async () => {
        const size = 17 * 1024 * 1024;
        await script({ path: '/huge', mode: 'huge', hugeBytes: size });
        const r = await new Promise((resolve, reject) => {
            http.get(`${svc.url}/huge`, { agent: false }, (res) => {
                let n = 0;
                let allA = true;
                res.on('data', (d) => {
                    n += d.length;
                    allA = allA && d.every((b) => b === 0x61);
                });
                res.on('end', () => resolve({ n, allA, length: res.headers['content-length'] }));
            }).on('error', reject);
        });
        assert.deepEqual(r, { n: size, allA: true, length: String(size) });
    });

    it('delays a reply', async () => {
        await script({ path: '/slow', body: 'late', delayMs: 300 });
        const t0 = Date.now();
        assert.equal((await request(svc.url, '/slow')).text, 'late');
        assert.ok(Date.now() - t0 >= 290);
    });

    it('logs requests in order with query, headers, body and connection', async () => {
        const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
        await request(svc.url, '/api/v1/rooms?a=1&b=%20', { agent, headers: { 'X-Zuna-Session-Id': 's1' } });
        await request(svc.url, '/api/v1/room/message', { agent, body: { text: 'نص' } });
        await request(svc.url, '/__test/log');
        agent.destroy();
        const entries = await log();
        assert.deepEqual(entries.map((e) => [e.method, e.path]),
            [['GET', '/api/v1/rooms?a=1&b=%20'], ['POST', '/api/v1/room/message']]);
        assert.equal(entries[0].headers['x-zuna-session-id'], 's1');
        assert.equal(entries[1].headers['content-type'], 'application/json');
        assert.equal(entries[1].body, '{"text":"نص"}');
        assert.equal(entries[0].connection, entries[1].connection);
        assert.equal(entries[0].tls, false);
    });

    it('keeps connections alive until close-idle drops the idle ones', async () => {
        const socket = net.connect(svc.port, '127.0.0.1');
        let received = '';
        let closedAt = null;
        socket.on('data', (d) => { received += d; });
        socket.on('close', () => { closedAt = received.length; });
        const waitFor = async (cond) => {
            for (let i = 0; i < 200 && !cond(); i++) await new Promise((r) => setTimeout(r, 10));
            assert.ok(cond());
        };
        for (let i = 1; i <= 2; i++) {
            socket.write(getRequest('/api/v1/room/login-info?roomKey=us1002'));
            await waitFor(() => received.split('HTTP/1.1 200').length === i + 1 && received.endsWith('}'));
        }
        assert.equal(closedAt, null);
        assert.equal((await request(svc.url, '/__test/close-idle', { body: {} })).status, 200);
        await waitFor(() => closedAt !== null);
        const entries = await log();
        assert.equal(entries.length, 2);
        assert.equal(entries[0].connection, entries[1].connection);
    });
});

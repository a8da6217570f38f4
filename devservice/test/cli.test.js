'use strict';
const { it } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('child_process');
const net = require('net');
const { startService, request, SCRIPT } = require('../harness');

it('prints only its base URL on a free port', { timeout: 30000 }, async () => {
    const svc = await startService();
    try {
        assert.match(svc.lines[0], /^http:\/\/127\.0\.0\.1:\d+$/);
        assert.ok(svc.port > 0);
        await request(svc.url, '/api/v1/rooms');
        await request(svc.url, '/api/v1/nothing');
        await new Promise((r) => setTimeout(r, 50));
        assert.equal(svc.output(), `${svc.url}\n`);
    } finally {
        await svc.stop();
    }
});

it('listens on the given port', { timeout: 30000 }, async () => {
    const port = await new Promise((resolve) => {
        const probe = net.createServer().listen(0, '127.0.0.1', () => {
            const p = probe.address().port;
            probe.close(() => resolve(p));
        });
    });
    const svc = await startService(['--port', String(port)]);
    try {
        assert.equal(svc.url, `http://127.0.0.1:${port}`);
        assert.equal((await request(svc.url, '/api/v1/rooms')).status, 200);
    } finally {
        await svc.stop();
    }
});

it('ends cleanly on SIGTERM and SIGINT', { timeout: 30000 }, async () => {
    for (const signal of ['SIGTERM', 'SIGINT']) {
        const svc = await startService();
        const exit = new Promise((resolve) => svc.proc.once('exit', (code, sig) => resolve([code, sig])));
        svc.proc.kill(signal);
        assert.deepEqual(await exit, [0, null], signal);
    }
});

it('refuses bad arguments and a port in use', { timeout: 30000 }, async () => {
    for (const args of [['--port'], ['--port', 'x'], ['--port', '70000'], ['--bogus']]) {
        const r = spawnSync(SCRIPT, args, { encoding: 'utf8', timeout: 10000 });
        assert.equal(r.status, 2, args.join(' '));
        assert.equal(r.stdout, '');
        assert.match(r.stderr, /usage: devservice/);
    }
    const svc = await startService();
    try {
        const r = spawnSync(SCRIPT, ['--port', String(svc.port)], { encoding: 'utf8', timeout: 10000 });
        assert.equal(r.status, 1);
        assert.equal(r.stdout, '');
        assert.match(r.stderr, /EADDRINUSE/);
    } finally {
        await svc.stop();
    }
});

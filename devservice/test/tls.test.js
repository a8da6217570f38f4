'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const { startService, request } = require('../harness');

function tlsGet(url, options) {
    return new Promise((resolve, reject) => {
        https.get(url, { agent: false, ...options }, (res) => {
            res.resume();
            res.on('end', () => resolve(res.statusCode));
        }).on('error', reject);
    });
}

describe('https', { timeout: 60000 }, () => {
    let state;
    let svc;
    let ca;
    let wrongCa;

    before(async () => {
        state = fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-tls-'));
        // Two services on one empty state folder at once must agree on one CA.
        const [first, second] = await Promise.all([
            startService(['--https', '--state', state], 3),
            startService(['--https', '--state', state], 3),
        ]);
        svc = first;
        ca = first.lines[1].slice('ca='.length);
        wrongCa = first.lines[2].slice('wrongca='.length);
        assert.deepEqual(second.lines.slice(1), first.lines.slice(1));
        await second.stop();
    });
    after(async () => {
        await svc.stop();
        fs.rmSync(state, { recursive: true, force: true });
    });

    it('prints the https URL and the two CA files', () => {
        assert.match(svc.lines[0], /^https:\/\/127\.0\.0\.1:\d+$/);
        assert.match(svc.lines[1], /^ca=\//);
        assert.match(svc.lines[2], /^wrongca=\//);
        assert.equal(path.dirname(ca), path.dirname(wrongCa));
        assert.ok(ca.startsWith(state));
        assert.equal(svc.output().split('\n').length, 4);
    });

    it('issues a certificate for IP 127.0.0.1 only from its CA', () => {
        const authority = new crypto.X509Certificate(fs.readFileSync(ca));
        const cert = new crypto.X509Certificate(fs.readFileSync(path.join(path.dirname(ca), 'server.pem')));
        assert.equal(cert.subjectAltName, 'IP Address:127.0.0.1');
        assert.ok(cert.checkIssued(authority) && cert.verify(authority.publicKey));
        assert.ok(authority.ca && !cert.ca);
        assert.ok(!cert.checkIssued(new crypto.X509Certificate(fs.readFileSync(wrongCa))));
    });

    it('is trusted with its CA and refused with the other one', async () => {
        assert.equal(await tlsGet(`${svc.url}/api/v1/rooms`, { ca: fs.readFileSync(ca) }), 200);
        await assert.rejects(tlsGet(`${svc.url}/api/v1/rooms`, { ca: fs.readFileSync(wrongCa) }),
            (e) => e.code === 'UNABLE_TO_VERIFY_LEAF_SIGNATURE');
        await assert.rejects(tlsGet(`${svc.url}/api/v1/rooms`, {}),
            (e) => e.code === 'UNABLE_TO_VERIFY_LEAF_SIGNATURE');
    });

    it('fails host-name verification through localhost', async () => {
        await assert.rejects(tlsGet(`https://localhost:${svc.port}/api/v1/rooms`, { ca: fs.readFileSync(ca) }),
            (e) => e.code === 'ERR_TLS_CERT_ALTNAME_INVALID');
    });

    it('refuses TLS below 1.2', async () => {
        await assert.rejects(tlsGet(`${svc.url}/api/v1/rooms`, { ca: fs.readFileSync(ca), maxVersion: 'TLSv1.1',
            minVersion: 'TLSv1' }));
        assert.equal(await tlsGet(`${svc.url}/api/v1/rooms`, { ca: fs.readFileSync(ca), maxVersion: 'TLSv1.2' }), 200);
    });

    it('takes test control over plain HTTP on the same port but no API', async () => {
        const plain = `http://127.0.0.1:${svc.port}`;
        await request(plain, '/__test/reset', { body: {} });
        await request(svc.url, '/api/v1/rooms', { ca: fs.readFileSync(ca) });
        const refused = await request(plain, '/api/v1/rooms');
        assert.deepEqual([refused.status, refused.json.error], [400, 'https-required']);
        const entries = (await request(plain, '/__test/log')).json;
        assert.deepEqual(entries.map((e) => [e.path, e.tls]), [['/api/v1/rooms', true], ['/api/v1/rooms', false]]);
    });

    it('keeps TLS connections alive until close-idle', async () => {
        const agent = new https.Agent({ keepAlive: true, ca: fs.readFileSync(ca) });
        try {
            await request(svc.url, '/api/v1/rooms', { agent });
            await request(svc.url, '/api/v1/rooms', { agent });
            const [socket] = Object.values(agent.freeSockets)[0];
            const closed = new Promise((resolve) => socket.once('close', resolve));
            await request(`http://127.0.0.1:${svc.port}`, '/__test/close-idle', { body: {} });
            await Promise.race([closed, new Promise((_, reject) => setTimeout(
                () => reject(new Error('idle TLS connection still open')), 2000))]);
            const entries = (await request(`http://127.0.0.1:${svc.port}`, '/__test/log')).json.slice(-2);
            assert.equal(entries[0].connection, entries[1].connection);
        } finally {
            agent.destroy();
        }
    });

    it('reuses the cached CA on the next start', async () => {
        const before = fs.readFileSync(ca, 'utf8');
        const again = await startService(['--https', '--state', state], 3);
        await again.stop();
        assert.deepEqual(again.lines.slice(1), svc.lines.slice(1));
        assert.equal(fs.readFileSync(ca, 'utf8'), before);
    });
});

'use strict';
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('join requests', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = (extra = {}) => post('/api/v1/room/login', {
        username: 'Waiter', roomKey: 'us1002', clientId: 'c1', password: '', password2: '', networkCountry: '',
        mode: 0, avatar: 1, ...extra,
    });
    const gate = (spec) => post('/__test/gate', spec);

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('answers gate-pending with one id until the pending replies are used up', async () => {
        assert.equal((await gate({ roomKey: 'us1002', pending: 2 })).status, 200);
        const first = await login();
        assert.equal(first.status, 202);
        assert.equal(first.json.ok, false);
        assert.equal(first.json.error, 'gate-pending');
        assert.match(first.json.gateRequestId, /^[0-9a-f]{16}$/);
        const id = first.json.gateRequestId;
        const second = await login({ gateRequestId: id });
        assert.deepEqual(second.json, { ok: false, error: 'gate-pending', gateRequestId: id });
        const third = await login({ gateRequestId: id });
        assert.equal(third.status, 200);
        assert.equal(third.json.ok, true);
        assert.match(third.json.sessionId, /^[0-9a-f]{32}$/);
    });

    it('starts a new request for a login without an id or with an unknown one', async () => {
        await gate({ roomKey: 'us1002', pending: 1 });
        const a = (await login()).json.gateRequestId;
        const b = (await login({ gateRequestId: 'feedfeedfeedfeed' })).json.gateRequestId;
        assert.ok(a && b && a !== b);
    });

    it('refuses after the wait when the masters reject', async () => {
        await gate({ roomKey: 'us1002', pending: 1, outcome: 'reject' });
        const id = (await login()).json.gateRequestId;
        const refused = await login({ gateRequestId: id });
        assert.deepEqual([refused.status, refused.json], [403, { ok: false, error: 'gate-rejected' }]);
    });

    it('cancels a waiting request once', async () => {
        await gate({ roomKey: 'us1002', pending: 3 });
        const id = (await login()).json.gateRequestId;
        const wrongRoom = await post('/api/v1/room/gate/cancel', { gateRequestId: id, roomKey: 'sa1001', clientId: 'c1' });
        assert.deepEqual([wrongRoom.status, wrongRoom.json.error], [404, 'gate-request-not-found']);
        const body = { gateRequestId: id, roomKey: 'us1002', clientId: 'c1' };
        const cancelled = await post('/api/v1/room/gate/cancel', body);
        assert.deepEqual([cancelled.status, cancelled.json], [200, { ok: true, gateRequestId: id }]);
        assert.equal((await post('/api/v1/room/gate/cancel', body)).status, 404);
        assert.equal((await post('/api/v1/room/gate/cancel', {})).json.error, 'invalid-gate-request');
        const again = await login({ gateRequestId: id });
        assert.notEqual(again.json.gateRequestId, id);
    });

    it('checks the name and the lock before the wait', async () => {
        await gate({ roomKey: 'us1002', pending: 1 });
        assert.equal((await login({ username: 'x' })).json.error, 'username-too-short');
        await gate({ roomKey: 'gb1009', pending: 1 });
        assert.equal((await login({ roomKey: 'gb1009' })).json.error, 'room-locked');
    });

    it('rejects bad gate settings and forgets them on reset', async () => {
        for (const spec of [{ roomKey: 'zz0000', pending: 1 }, { roomKey: 'us1002', pending: -1 },
            { roomKey: 'us1002', pending: 1.5 }, { roomKey: 'us1002', pending: 1, outcome: 'maybe' }]) {
            assert.equal((await gate(spec)).status, 400, JSON.stringify(spec));
        }
        assert.equal((await post('/__test/gate', 'not json')).status, 400);
        await gate({ roomKey: 'us1002', pending: 1 });
        await post('/__test/reset', {});
        assert.equal((await login()).status, 200);
    });

    it('logs each request with its time', async () => {
        const before = Date.now();
        await login();
        const log = (await request(svc.url, '/__test/log')).json;
        assert.equal(log.length, 1);
        assert.ok(log[0].at >= before && log[0].at <= Date.now());
    });
});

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

    describe('in a room locked with "gate"', () => {
        const sami = async () => (await login({ username: 'Sami', mode: 1, password: 'sami123', clientId: 's1' })).json;
        const state = async (sessionId) => (await request(svc.url,
            `/api/v1/room/state?sessionId=${sessionId}&after=0`)).json;
        const respond = (sessionId, requestId, decision, durationMinutes = 0) => post('/api/v1/room/gate/respond',
            { sessionId, requestId, decision, accept: decision === 'accept', durationMinutes });
        const store = async () => (await request(svc.url, '/__test/store')).json.rooms.us1002;
        beforeEach(() => post('/__test/room', { roomKey: 'us1002', settings: { roomLockMode: 'gate' } }));

        it('lets masters in and makes a guest or member wait as a listed request', async () => {
            const boss = await sami();
            assert.equal(boss.ok, true);
            const first = await login({ networkCountry: 'SA', avatar: 7 });
            assert.deepEqual([first.status, first.json.error], [202, 'gate-pending']);
            const id = first.json.gateRequestId;
            const omar = await login({ username: 'Omar', mode: 1, password: 'omar123', clientId: 'c2' });
            assert.equal(omar.json.error, 'gate-pending');
            const s = await state(boss.sessionId);
            assert.deepEqual(s.gateCapabilities, { canBanDevice: true, canBanIp: true });
            assert.deepEqual(s.gateRequests[0], {
                id, username: 'Waiter', country: 'SA', location: '', ip: '127.0.0.1', ipDisplay: '127.0.x.x',
                displayId: 'C1', avatar: 7, hasDeviceId: true,
            });
            assert.equal(s.gateRequests.length, 2);
            assert.deepEqual((await login({ gateRequestId: id })).json.gateRequestId, id);
        });

        it('keeps the requests from everyone but masters', async () => {
            await login();
            await sami();
            const guest = await post('/__test/room', { roomKey: 'us1002', settings: { roomLockMode: 'open' } });
            assert.equal(guest.status, 200);
            const other = (await login({ username: 'Looker', clientId: 'c3' })).json;
            const s = await state(other.sessionId);
            assert.deepEqual(s.gateRequests, []);
            assert.equal(s.gateCapabilities, undefined);
            const refused = await respond(other.sessionId, 'feedfeedfeedfeed', 'accept');
            assert.deepEqual([refused.status, refused.json.error], [403, 'gate-not-allowed']);
        });

        for (const [decision, minutes, status, error] of [
            ['accept', 0, 200, undefined],
            ['reject', 0, 403, 'gate-rejected'],
            ['ban-device', 60, 403, 'client-banned-from-room'],
            ['ban-ip', 10080, 403, 'ip-banned-from-room'],
        ]) {
            it(`carries out "${decision}" at the waiting login's next resubmit`, async () => {
                const boss = await sami();
                const id = (await login()).json.gateRequestId;
                const answered = await respond(boss.sessionId, id, decision, minutes);
                assert.deepEqual([answered.status, answered.json], [200, { ok: true, requestId: id, decision }]);
                assert.deepEqual((await state(boss.sessionId)).gateRequests, []);
                assert.equal((await respond(boss.sessionId, id, decision, minutes)).json.error,
                    'gate-request-not-found');
                const resubmit = await login({ gateRequestId: id });
                assert.deepEqual([resubmit.status, resubmit.json.error], [status, error]);
                if (decision === 'accept') assert.match(resubmit.json.sessionId, /^[0-9a-f]{32}$/);
                const room = await store();
                assert.deepEqual(room.joinRequests, []);
                const bans = room.bannedRecords.filter((r) => r.username === 'Waiter');
                if (!decision.startsWith('ban-')) return assert.deepEqual(bans, []);
                assert.deepEqual(bans.map((r) => [r.kind, r.value, r.minutes, r.by]),
                    [[decision === 'ban-ip' ? 'ip' : 'pc', decision === 'ban-ip' ? '127.0.0.1' : 'c1', minutes, 'Sami']]);
                assert.equal(Date.parse(bans[0].until) - Date.parse(bans[0].at), minutes * 60000);
            });
        }

        it('bans a device for ever with 0 minutes and refuses its next login', async () => {
            const boss = await sami();
            const id = (await login()).json.gateRequestId;
            await respond(boss.sessionId, id, 'ban-device', 0);
            assert.equal((await store()).bannedRecords[0].until, '');
            const again = await login({ username: 'Other' });
            assert.deepEqual([again.status, again.json.error], [403, 'client-banned-from-room']);
        });

        it('shows a decision in the store until the resubmit', async () => {
            const boss = await sami();
            const id = (await login()).json.gateRequestId;
            await respond(boss.sessionId, id, 'reject');
            const [listed] = (await store()).joinRequests;
            assert.deepEqual([listed.id, listed.decision, listed.username], [id, 'reject', 'Waiter']);
        });

        it('refuses unknown requests, bad decisions and a device ban without a device', async () => {
            const boss = await sami();
            const id = (await login({ clientId: '' })).json.gateRequestId;
            for (const [body, status, error] of [
                [{ requestId: 'feedfeedfeedfeed', decision: 'accept' }, 404, 'gate-request-not-found'],
                [{ requestId: id, decision: 'maybe' }, 400, 'invalid-gate-decision'],
                [{ requestId: id, decision: 'ban-ip', durationMinutes: -1 }, 400, 'invalid-gate-decision'],
                [{ requestId: id, decision: 'ban-ip', durationMinutes: 1.5 }, 400, 'invalid-gate-decision'],
                [{ requestId: id, decision: 'ban-device', durationMinutes: 15 }, 400, 'invalid-gate-decision'],
            ]) {
                const answer = await post('/api/v1/room/gate/respond', { sessionId: boss.sessionId, ...body });
                assert.deepEqual([answer.status, answer.json.error], [status, error], JSON.stringify(body));
            }
            assert.equal((await respond('nope', id, 'accept')).status, 401);
            assert.equal((await state(boss.sessionId)).gateRequests.length, 1);
        });

        it('lets a scripted wait take precedence over the lock', async () => {
            await gate({ roomKey: 'us1002', pending: 1, outcome: 'reject' });
            const id = (await login()).json.gateRequestId;
            assert.equal((await login({ gateRequestId: id })).json.error, 'gate-rejected');
            await gate({ roomKey: 'us1002', pending: 0 });
            assert.equal((await login({ username: 'Second' })).json.error, 'gate-pending');
        });
    });
});

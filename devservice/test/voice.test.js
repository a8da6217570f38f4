'use strict';
// The voice endpoints: the media token of a session, the floor with its
// queue and refusals, and the floor driving the media server's permission.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');
const { SignalClient } = require('../media_client');

const ROOM = 'us1002';

describe('voice endpoints', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username) => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c', password: '', password2: '', networkCountry: 'SA', mode: 0, avatar: 1,
    })).json.sessionId;
    const voice = (what, sessionId, extra = {}) => post(`/api/v1/room/voice/${what}`, { sessionId, ...extra });
    const floor = async (sessionId) => (await request(svc.url,
        `/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`)).json.voice;
    const claims = (token) => JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('gives a token whose identity is the session id, in the room of the session', async () => {
        const alice = await login('Alice');
        const r = await voice('token', alice, { roomKey: ROOM });
        assert.equal(r.status, 200);
        assert.match(r.json.url, /^ws:\/\/127\.0\.0\.1:\d+$/);
        const c = claims(r.json.token);
        assert.equal(c.sub, alice);
        assert.equal(c.video.room, ROOM);
        assert.equal(c.video.canPublish, false, 'nobody holds the floor yet');
        assert.equal((await voice('token', alice, { roomKey: 'gb1009' })).json.error, 'invalid-room-key');
        assert.equal((await voice('token', 'no-such-session', { roomKey: ROOM })).status, 401);
        assert.deepEqual((await post('/__test/voice-service', { configured: false })).json, { ok: true });
        const off = await voice('token', alice, { roomKey: ROOM });
        assert.deepEqual([off.status, off.json.error], [503, 'livekit-not-configured']);
        assert.equal((await post('/__test/voice-service', { configured: 'no' })).status, 400);
        await post('/__test/reset', {});
        assert.equal((await voice('token', await login('Alice'), { roomKey: ROOM })).status, 200, 'reset configures it');
    });

    it('grants a free floor, queues behind a holder and hands the floor on at release', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        assert.deepEqual((await voice('request', alice)).json, { ok: true, queued: false });
        assert.deepEqual((await voice('request', alice)).json, { ok: true, queued: false }, 'asking again keeps it');
        assert.deepEqual((await voice('request', bob)).json, { ok: true, queued: true });
        let v = await floor(bob);
        assert.equal(v.holderId, alice);
        assert.deepEqual(v.queue, [{ id: bob }]);
        assert.equal(v.open, true);
        assert.deepEqual((await voice('release', alice)).json, { ok: true });
        v = await floor(bob);
        assert.equal(v.holderId, bob);
        assert.deepEqual(v.queue, []);
        await voice('release', alice);
        assert.equal((await floor(bob)).holderId, bob, 'a release by someone else changes nothing');
        await voice('release', bob);
        assert.equal((await floor(bob)).holderId, '');
        assert.equal((await voice('release', 'gone')).status, 401);
        assert.equal((await voice('request', 'gone')).json.error, 'room-session-expired');
    });

    it('refuses the floor when voice is closed, without the right, or by the room setting', async () => {
        const alice = await login('Alice');
        await post('/__test/voice', { roomKey: ROOM, open: false });
        assert.deepEqual((await voice('request', alice)).json, { ok: false, error: 'microphone-closed' });
        await post('/__test/voice', { roomKey: ROOM, open: true });
        for (const whoCanTalk of ['none', 'members', 'admins']) {
            await post('/__test/room', { roomKey: ROOM, settings: { whoCanTalk } });
            const r = await voice('request', alice);
            assert.deepEqual([r.status, r.json.error], [403, 'voice-not-allowed'], whoCanTalk);
        }
        await post('/__test/room', { roomKey: ROOM, settings: { whoCanTalk: 'all' } });
        await post('/__test/user', { id: alice, permissions: { sendVoice: false } });
        assert.equal((await voice('request', alice)).json.error, 'voice-not-allowed');
        assert.equal((await floor(alice)).holderId, '');
    });

    it('lets the holder and the duplex talkers publish on the media server', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        const join = async (id) => {
            const t = (await voice('token', id, { roomKey: ROOM })).json;
            const client = new SignalClient(`${t.url}/rtc?access_token=${encodeURIComponent(t.token)}&protocol=15`);
            await client.opened;
            return client;
        };
        const permissionOf = async (client, identity) => {
            for (;;) {
                const update = await client.next('update');
                const p = update.participants.find((x) => x.identity === identity);
                if (p) return p.permission.canPublish;
            }
        };
        const a = await join(alice);
        assert.equal((await a.next('join')).participant.permission.canPublish, false);
        await voice('request', alice);
        assert.equal(await permissionOf(a, alice), true);
        const b = await join(bob);
        assert.equal((await b.next('join')).participant.permission.canPublish, false);
        await voice('request', bob);
        await voice('release', alice);
        assert.equal(await permissionOf(a, alice), false);
        assert.equal(await permissionOf(b, bob), true, 'the queued user takes the floor');
        await post('/__test/voice', { roomKey: ROOM, duplex: [alice] });
        assert.equal(await permissionOf(a, alice), true, 'a duplex talker may publish');
        await a.close();
        await b.close();
        const c = await join(alice);
        assert.equal((await c.next('join')).participant.permission.canPublish, true,
            'a session that joins later starts with the floor it has');
        await c.close();
    });
});

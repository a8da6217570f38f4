'use strict';
// The room state, events and controls that the room session of the client reads.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('room session', { timeout: 60000 }, () => {
    let svc;
    const get = (p, headers) => request(svc.url, p, { headers });
    const post = (p, body) => request(svc.url, p, { body });
    const control = async (p, body) => {
        const r = await post(p, body);
        assert.deepEqual([r.status, r.json], [200, { ok: true }], `${p} ${JSON.stringify(body)}`);
    };
    const login = async (username, extra = {}) => (await post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2: '', mode: 0, avatar: 3, ...extra,
    })).json;
    const state = (sessionId, after) => get(`/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`
        + (after === undefined ? '' : `&after=${after}`));
    const cursorOf = async (sessionId) => (await state(sessionId)).json.cursor;
    const eventsAfter = async (sessionId, cursor) => (await state(sessionId, cursor)).json.events;
    const upload = (sessionId, type, bytes) => request(svc.url, '/api/v1/room/image', {
        body: bytes, headers: { 'Content-Type': type, ...(sessionId ? { 'x-zuna-session-id': sessionId } : {}) },
    });
    const master = () => login('Sami', { mode: 1, password: 'sami123' });

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('lists the users with photo, flags and role code as set', async () => {
        const me = await login('Tester');
        await control('/__test/user', { id: me.sessionId, photo: '/uploads/me.png', flags: 'r2', roleCode: 5 });
        let own = (await state(me.sessionId)).json.users.find((u) => u.id === me.sessionId);
        assert.deepEqual([own.profilePhotoUrl, own.sourceFlags, own.roleCode], ['/uploads/me.png', 'r2', 5]);
        await control('/__test/user', { id: me.sessionId, roleCode: null, role: 'admin',
            permissions: { sendText: false, clearText: true } });
        const s = (await state(me.sessionId)).json;
        own = s.users.find((u) => u.id === me.sessionId);
        assert.ok(!('roleCode' in own));
        assert.deepEqual([own.role, own.permissions.sendText, s.session.permissions.clearText], ['admin', false, true]);
        const resident = s.users.find((u) => u.id.startsWith('r-'));
        assert.equal(resident.profilePhotoUrl, '');
        const bad = await post('/__test/user', { id: 'nobody', role: 'x' });
        assert.deepEqual([bad.status, bad.json.error], [400, 'bad-user']);
        assert.equal((await post('/__test/user', { id: me.sessionId, permissions: { fly: true } })).status, 400);
    });

    it('gives users every shape the room window draws', async () => {
        const me = await login('Tester');
        await control('/__test/user', { id: me.sessionId, identityKind: 'premium', nameStyle: 7, mood: 'Sunny',
            status: 2, avatar: 40 });
        const own = (await state(me.sessionId)).json.users.find((u) => u.id === me.sessionId);
        assert.deepEqual([own.identity.kind, own.nameStyle, own.profileMood, own.status, own.avatar],
            ['premium', 7, 'Sunny', 2, 40]);
        for (const bad of [{ nameStyle: -1 }, { status: 1.5 }, { avatar: 'x' }])
            assert.equal((await post('/__test/user', { id: me.sessionId, ...bad })).status, 400, JSON.stringify(bad));
    });

    it('takes the own status and the mute of the room\'s voices', async () => {
        const me = await login('Tester');
        await control('/__test/user', { id: me.sessionId, flags: '00~T' });
        const own = async () => (await state(me.sessionId)).json.users.find((u) => u.id === me.sessionId);
        await control('/api/v1/room/status', { sessionId: me.sessionId, status: 5 });
        assert.equal((await own()).status, 5);
        await control('/api/v1/room/status', { sessionId: me.sessionId, playbackMuted: false });
        assert.equal((await own()).sourceFlags, '00T');
        await control('/api/v1/room/status', { sessionId: me.sessionId, playbackMuted: true });
        await control('/api/v1/room/status', { sessionId: me.sessionId, playbackMuted: true });
        assert.equal((await own()).sourceFlags, '00T~');
        for (const bad of [{ status: 8 }, { status: '1' }, { playbackMuted: 1 }])
            assert.equal((await post('/api/v1/room/status', { sessionId: me.sessionId, ...bad })).status, 400);
        assert.equal((await post('/api/v1/room/status', { sessionId: 'gone', status: 1 })).status, 401);
    });

    it('changes room settings and welcome', async () => {
        const me = await login('Tester');
        await control('/__test/room', { roomKey: 'us1002', settings: { title: 'Quiet', whoCanTalk: 'members',
            whoCanStartPrivate: 'none', roomLockMode: 'gate', welcome: 'Hi %NAME%|there' }, name: 'Renamed' });
        const room = (await state(me.sessionId)).json.room;
        const { title, roomLockMode, whoCanTalk, whoCanStartPrivate, welcome, ...look } = room.settings;
        assert.deepEqual({ title, roomLockMode, whoCanTalk, whoCanStartPrivate, welcome }, { title: 'Quiet',
            roomLockMode: 'gate', whoCanTalk: 'members', whoCanStartPrivate: 'none', welcome: 'Hi %NAME%|there' });
        assert.deepEqual([look.desktopTheme, look.desktopThemeFlat, look.desktopTextStyle], [undefined, false, 'modern']);
        assert.equal(room.name, 'Renamed');
        assert.equal((await post('/__test/room', { roomKey: 'zz' })).status, 400);
    });

    it('gives a room as many residents as a test asks for, each with a name of its own', async () => {
        const me = await login('Tester');
        const before = (await state(me.sessionId)).json.users.filter((u) => u.id !== me.sessionId);
        await control('/__test/room', { roomKey: 'us1002', residents: 500 });
        const users = (await state(me.sessionId)).json.users;
        assert.equal(users.length, 501);
        assert.equal(new Set(users.map((u) => u.username.toLowerCase())).size, 501);
        assert.deepEqual(users.slice(0, before.length).map((u) => [u.id, u.username]),
            before.map((u) => [u.id, u.username]));
        for (const residents of [-1, 1.5, '3', 5001])
            assert.equal((await post('/__test/room', { roomKey: 'us1002', residents })).status, 400, String(residents));
        await control('/__test/room', { roomKey: 'us1002', residents: 0 });
        assert.deepEqual((await state(me.sessionId)).json.users.map((u) => u.id), [me.sessionId]);
    });

    it('injects events as given, with user members filled from the room', async () => {
        const me = await login('Tester');
        const other = await login('Other');
        const cursor = await cursorOf(me.sessionId);
        await control('/__test/event', { roomKey: 'us1002', event: { type: 'moderation', action: 'kick',
            actor: { id: other.sessionId }, user: { id: me.sessionId, username: 'Renamed' }, id: 99 } });
        await control('/__test/event', { roomKey: 'us1002', to: other.sessionId,
            event: { type: 'vote', text: 'VTMGq', at: '2024-01-02T03:04:05Z' } });
        const seen = await eventsAfter(me.sessionId, cursor);
        assert.equal(seen.length, 1);
        const e = seen[0];
        assert.deepEqual([e.type, e.action, e.actor.username, e.actor.avatar, e.user.username, e.id],
            ['moderation', 'kick', 'Other', 3, 'Renamed', cursor + 1]);
        assert.ok(!Number.isNaN(Date.parse(e.at)));
        const theirs = await eventsAfter(other.sessionId, cursor + 1);
        assert.deepEqual(theirs.map((x) => [x.type, x.at]), [['vote', '2024-01-02T03:04:05Z']]);
        for (const bad of [{ roomKey: 'zz', event: {} }, { roomKey: 'us1002', event: [] },
            { roomKey: 'us1002', event: {}, to: [1] }]) {
            assert.equal((await post('/__test/event', bad)).json.error, 'bad-event', JSON.stringify(bad));
        }
    });

    it('expires a session, with an end by moderation and a held name', async () => {
        const me = await login('Tester');
        const other = await login('Other');
        const cursor = await cursorOf(other.sessionId);
        await control('/__test/expire', { sessionId: me.sessionId, holdNameMs: 400 });
        assert.deepEqual([(await state(me.sessionId)).status, (await state(me.sessionId)).json],
            [401, { ok: false, error: 'room-session-expired' }]);
        assert.deepEqual((await eventsAfter(other.sessionId, cursor)).map((e) => [e.type, e.action]),
            [['presence', 'left']]);
        const again = await post('/api/v1/room/login', { username: 'Tester', roomKey: 'us1002', mode: 0, avatar: 1 });
        assert.deepEqual([again.status, again.json.error], [409, 'username-already-in-room']);
        await new Promise((resolve) => setTimeout(resolve, 450));
        const back = await login('Tester');
        assert.equal(back.ok, true);
        const ended = { action: 'kick', by: 'Bob', origin: 'user' };
        await control('/__test/expire', { sessionId: back.sessionId, ended });
        const r = await state(back.sessionId);
        assert.deepEqual([r.status, r.json], [401, { ok: false, error: 'room-session-expired', ended }]);
        const sent = await post('/api/v1/room/message', { sessionId: back.sessionId, text: 'hi' });
        assert.deepEqual(sent.json.ended, ended);
        assert.equal((await post('/__test/expire', { sessionId: 'nope' })).status, 400);
        assert.equal((await post('/__test/expire', { sessionId: other.sessionId, ended: 'kick' })).status, 400);
    });

    it('clears the text for those allowed', async () => {
        const me = await login('Tester');
        const boss = await master();
        const cursor = await cursorOf(me.sessionId);
        const refused = await post('/api/v1/room/clear-text', { sessionId: me.sessionId });
        assert.deepEqual([refused.status, refused.json.error], [403, 'clear-text-not-allowed']);
        assert.equal((await post('/api/v1/room/clear-text', { sessionId: boss.sessionId })).json.ok, true);
        const events = await eventsAfter(me.sessionId, cursor);
        assert.deepEqual(events.map((e) => [e.type, e.actor.username]), [['clearText', 'Sami']]);
    });

    it('takes pictures with the session header and serves them only with a live one', async () => {
        const me = await login('Tester');
        const boss = await master();
        const cursor = await cursorOf(me.sessionId);
        const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 255]);
        const cases = [
            [null, 'image/png', png, 401, 'room-session-expired'],
            [me.sessionId, 'image/png', png, 403, 'image-sending-disabled'],
            [boss.sessionId, 'image/bmp', png, 415, 'invalid-image-type'],
            [boss.sessionId, 'image/png', Buffer.alloc(0), 413, 'image-too-large'],
            [boss.sessionId, 'image/gif', Buffer.alloc(4 * 1024 * 1024 + 1), 413, 'image-too-large'],
        ];
        for (const [sid, type, bytes, status, error] of cases) {
            const r = await upload(sid, type, bytes);
            assert.deepEqual([r.status, r.json.error], [status, error], `${type} ${bytes.length}`);
        }
        for (const type of ['image/jpeg', 'image/gif', 'image/webp']) {
            assert.equal((await upload(boss.sessionId, type, Buffer.from('x'))).status, 200, type);
        }
        const big = await upload(boss.sessionId, 'image/png', Buffer.alloc(4 * 1024 * 1024, 7));
        assert.equal(big.status, 200);
        const sent = await upload(boss.sessionId, 'image/png; charset=binary', png);
        assert.match(sent.json.imagePath, /^\/uploads\/[0-9a-f]{24}\.png$/);
        const events = await eventsAfter(me.sessionId, cursor);
        assert.equal(events.length, 5);
        const last = events[4];
        assert.deepEqual([last.type, last.from.username, last.imagePath], ['image', 'Sami', sent.json.imagePath]);
        const pic = await get(sent.json.imagePath, { 'x-zuna-session-id': me.sessionId });
        assert.deepEqual([pic.status, pic.headers['content-type'], pic.bytes], [200, 'image/png', png]);
        assert.equal((await get(sent.json.imagePath)).status, 401);
        assert.equal((await get(sent.json.imagePath, { 'x-zuna-session-id': 'nope' })).status, 401);
        assert.equal((await get('/uploads/nothing.png', { 'x-zuna-session-id': me.sessionId })).status, 404);
    });

    it('lists join requests to masters only', async () => {
        const boss = await master();
        const me = await login('Tester');
        await control('/__test/gate', { roomKey: 'us1002', pending: 2 });
        const waiting = await post('/api/v1/room/login', { username: 'Knocker', roomKey: 'us1002', clientId: 'k1' });
        assert.equal(waiting.json.error, 'gate-pending');
        assert.deepEqual((await state(boss.sessionId)).json.gateRequests,
            [{ id: waiting.json.gateRequestId, username: 'Knocker', country: '', location: '', ip: '127.0.0.1',
                ipDisplay: '127.0.x.x', displayId: 'K1', avatar: 0, hasDeviceId: true }]);
        assert.deepEqual((await state(me.sessionId)).json.gateRequests, []);
    });

    it('moves the speaking queue with the moderators\' voice codes', async () => {
        const boss = await master();
        const a = await login('Alpha');
        const b = await login('Bravo');
        const voice = async () => (await state(boss.sessionId)).json.voice;
        const act = (code, userId, sessionId = boss.sessionId) => post('/api/v1/room/user/action', {
            sessionId, userId, action: 'originalCommand', sourceMenu: 'PPMenu', commandPrefix: code,
        });
        await control('/__test/voice', { roomKey: 'us1002', queue: [a.sessionId, b.sessionId], remainingSeconds: 30 });
        let v = await voice();
        assert.deepEqual([v.holderId, v.queue, v.canManage], ['', [{ id: a.sessionId }, { id: b.sessionId }], true]);
        assert.equal((await state(a.sessionId)).json.voice.canManage, false);
        assert.equal((await act('DPTK', a.sessionId)).json.error, 'invalid-user-action');
        assert.equal((await act('GVMC', a.sessionId)).json.ok, true);
        v = await voice();
        assert.deepEqual([v.holderId, v.holderName, v.queue, v.remainingSeconds, v.unlimited],
            [a.sessionId, 'Alpha', [{ id: b.sessionId }], 120, false]);
        assert.equal((await act('UNMT', a.sessionId)).json.ok, true);
        assert.equal((await voice()).unlimited, true);
        assert.equal((await act('DPTK', b.sessionId)).json.ok, true);
        v = await voice();
        assert.deepEqual([v.queue, v.duplex], [[], [{ id: b.sessionId }]]);
        assert.equal((await act('LAHB', a.sessionId)).json.ok, true);
        assert.deepEqual((await voice()).duplex, []);
        assert.equal((await act('LWHD', a.sessionId)).json.ok, true);
        assert.equal((await voice()).holderId, '');
        const refused = [
            [act('NOPE', a.sessionId), 400, 'invalid-user-action'],
            [act('GVMC', 'nobody'), 404, 'user-not-found'],
            [act('GVMC', b.sessionId, a.sessionId), 403, 'user-action-not-allowed'],
        ];
        for (const [pending, status, error] of refused) {
            const r = await pending;
            assert.deepEqual([r.status, r.json.error], [status, error]);
        }
        await control('/__test/voice', { roomKey: 'us1002', open: false, transition: true, holderId: b.sessionId });
        v = await voice();
        assert.deepEqual([v.open, v.transition, v.holderName], [false, true, 'Bravo']);
        assert.equal((await post('/__test/voice', { roomKey: 'us1002', queue: 'x' })).status, 400);
    });

    it('takes a leaving user out of the speaking queue', async () => {
        const boss = await master();
        const a = await login('Alpha');
        await control('/__test/voice', { roomKey: 'us1002', holderId: a.sessionId });
        await post('/api/v1/room/leave', { sessionId: a.sessionId });
        assert.equal((await state(boss.sessionId)).json.voice.holderId, '');
    });
});

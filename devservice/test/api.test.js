'use strict';
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('room API', { timeout: 60000 }, () => {
    let svc;
    const get = (p) => request(svc.url, p);
    const post = (p, body) => request(svc.url, p, { body });
    const login = (username, extra = {}) => post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2: '', networkCountry: 'SA',
        mode: 0, avatar: 3, ...extra,
    });
    const state = (sessionId, after) => get(`/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`
        + (after === undefined ? '' : `&after=${after}`));

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('lists demo rooms with countries', async () => {
        const r = await get('/api/v1/rooms');
        assert.equal(r.status, 200);
        assert.equal(r.json.ok, true);
        const rooms = r.json.rooms;
        assert.ok(rooms.length >= 8);
        for (const room of rooms) {
            assert.deepEqual(Object.keys(room).sort(),
                ['category', 'featured', 'loginMode', 'name', 'nat', 'rid', 'rkey', 'users'].sort());
            assert.ok(room.rkey && Number.isInteger(room.rid) && Number.isInteger(room.users));
            assert.ok(String(room.nat) in r.json.countries, `country of ${room.rkey}`);
        }
        const names = rooms.map((x) => x.name);
        assert.ok(names.includes('سهرة الأصدقاء') && names.includes('Coffee Corner'));
        assert.ok(rooms.some((x) => x.featured) && rooms.some((x) => !x.featured));
        assert.deepEqual([...new Set(rooms.map((x) => x.loginMode))].sort(), [0, 1, 2]);
        assert.ok(new Set(rooms.map((x) => x.nat)).size >= 5);
    });

    it('answers login-info', async () => {
        assert.deepEqual((await get('/api/v1/room/login-info?roomKey=us1002')).json.roomLockMode, 'open');
        assert.deepEqual((await get('/api/v1/room/login-info?roomKey=gb1009')).json.roomLockMode, 'locked');
        const missing = await get('/api/v1/room/login-info?roomKey=zz0000');
        assert.deepEqual([missing.status, missing.json], [404, { ok: false, error: 'room-not-found' }]);
        assert.equal((await get('/api/v1/room/login-info')).json.error, 'invalid-room-key');
    });

    it('logs a guest in', async () => {
        const r = await login('  Tester\t');
        assert.equal(r.status, 200);
        const j = r.json;
        assert.equal(j.ok, true);
        assert.match(j.sessionId, /^[0-9a-f]{32}$/);
        assert.equal(j.roomKey, 'us1002');
        assert.equal(j.username, 'Tester');
        assert.equal(j.roomId, 1002);
        assert.equal(j.avatar, 3);
        assert.equal(j.loginMode, 0);
        assert.equal(j.identityKind, '');
        assert.match(j.color, /^#[0-9A-F]{6}$/);
        assert.equal(j.permissions.sendText, true);
        assert.equal(j.permissions.manageRoom, false);
        const list = (await get('/api/v1/rooms')).json.rooms.find((x) => x.rkey === 'us1002');
        assert.equal(list.users, 10);
    });

    it('refuses bad logins with the right codes', async () => {
        await login('Taken');
        const cases = [
            [{ username: '' }, 400, 'empty-username'],
            [{ username: '   ' }, 400, 'empty-username'],
            [{ username: 'ن' }, 400, 'username-too-short'],
            [{ username: 'x'.repeat(31) }, 400, 'username-too-long'],
            [{ username: 'taken' }, 409, 'username-already-in-room'],
            [{ roomKey: 'zz0000' }, 404, 'room-not-found'],
            [{ roomKey: '' }, 400, 'invalid-room-key'],
            [{ roomKey: 'gb1009' }, 403, 'room-locked'],
            [{ mode: 7 }, 400, 'invalid-mode'],
            [{ avatar: 55 }, 400, 'invalid-avatar'],
            [{ roomKey: 'kw1008' }, 403, 'member-required'],
            [{ username: 'Sami' }, 403, 'registered-account-required'],
            [{ username: 'Sami', mode: 1, password: 'nope' }, 403, 'invalid-member-credentials'],
            [{ username: 'Nour', mode: 2, password2: 'nope' }, 403, 'invalid-name-credentials'],
        ];
        for (const [extra, status, error] of cases) {
            const r = await login('Someone', extra);
            assert.deepEqual([r.status, r.json], [status, { ok: false, error }], JSON.stringify(extra));
        }
        const bad = await post('/api/v1/room/login', 'not json');
        assert.deepEqual([bad.status, bad.json.error], [400, 'bad-request']);
    });

    it('accepts a name of two Arabic letters and 30 characters', async () => {
        assert.equal((await login('نو')).status, 200);
        assert.equal((await login('y'.repeat(30))).status, 200);
    });

    it('logs members and registered names in', async () => {
        const m = (await login('sami', { roomKey: 'kw1008', mode: 1, password: 'sami123' })).json;
        assert.deepEqual([m.username, m.role, m.identityKind, m.permissions.manageRoom],
            ['Sami', 'master', 'member', true]);
        const r = (await login('Nour', { mode: 2, password: 'x', password2: 'nour123' })).json;
        assert.deepEqual([r.role, r.identityKind], ['guest', 'registered']);
    });

    it('returns a coherent room state', async () => {
        const me = (await login('Tester')).json;
        const s = (await state(me.sessionId)).json;
        assert.equal(s.session.role, 'guest');
        assert.equal(s.session.avatar, 3);
        assert.equal(s.room.name, 'Coffee Corner');
        assert.equal(s.room.settings.title, 'Coffee Corner');
        assert.ok(s.room.settings.welcome.includes('%name%'));
        const own = s.users.find((u) => u.id === me.sessionId);
        assert.equal(own.username, 'Tester');
        assert.equal(s.users.length, 10);
        assert.ok(s.users.every((u) => u.id && u.username && Number.isInteger(u.avatar) && u.avatar <= 54));
        assert.equal(s.voice.holderId, '');
        assert.deepEqual(s.gateRequests, []);
        assert.ok(Number.isInteger(s.cursor) && s.cursor > 0);
        assert.ok(Array.isArray(s.events));
    });

    it('returns a posted message as an event after the cursor', async () => {
        const me = (await login('Tester')).json;
        const other = (await login('Other')).json;
        const cursor = (await state(me.sessionId)).json.cursor;
        const sent = await post('/api/v1/room/message', {
            sessionId: me.sessionId, text: 'مرحبا hello', textColor: '#FF0010', textBold: true,
        });
        assert.deepEqual([sent.status, sent.json.ok], [200, true]);
        for (const sid of [me.sessionId, other.sessionId]) {
            const s = (await state(sid, cursor)).json;
            assert.equal(s.events.length, 1);
            const e = s.events[0];
            assert.deepEqual([e.type, e.text, e.private, e.toUserId, e.textColor, e.textBold],
                ['message', 'مرحبا hello', false, '', '#FF0010', true]);
            assert.equal(e.from.id, me.sessionId);
            assert.equal(e.from.username, 'Tester');
            assert.ok(!Number.isNaN(Date.parse(e.at)));
            assert.equal(s.cursor, cursor + 1);
            assert.deepEqual((await state(sid, s.cursor)).json.events, []);
        }
    });

    it('shows a private message to its two users only', async () => {
        const a = (await login('Alpha')).json;
        const b = (await login('Bravo')).json;
        const c = (await login('Charlie')).json;
        const cursor = (await state(a.sessionId)).json.cursor;
        const r = await post('/api/v1/room/message', { sessionId: a.sessionId, text: 'psst', toUserId: b.sessionId });
        assert.equal(r.status, 200);
        assert.equal((await state(b.sessionId, cursor)).json.events[0].private, true);
        assert.equal((await state(a.sessionId, cursor)).json.events.length, 1);
        assert.deepEqual((await state(c.sessionId, cursor)).json.events, []);
        const gone = await post('/api/v1/room/message', { sessionId: a.sessionId, text: 'x', toUserId: 'nobody' });
        assert.deepEqual([gone.status, gone.json.error], [404, 'recipient-not-in-room']);
    });

    it('checks messages', async () => {
        const me = (await login('Tester')).json;
        const send = (text) => post('/api/v1/room/message', { sessionId: me.sessionId, text });
        assert.equal((await send('ن'.repeat(300))).status, 200);
        assert.deepEqual((await send('ن'.repeat(301))).json, { ok: false, error: 'message-too-long' });
        assert.deepEqual((await send(' \n ')).json, { ok: false, error: 'invalid-message' });
        const expired = await post('/api/v1/room/message', { sessionId: 'nope', text: 'hi' });
        assert.deepEqual([expired.status, expired.json.error], [401, 'room-session-expired']);
    });

    it('expires unknown sessions and ends left ones', async () => {
        const r = await state('nope');
        assert.deepEqual([r.status, r.json], [401, { ok: false, error: 'room-session-expired' }]);
        const me = (await login('Tester')).json;
        const other = (await login('Other')).json;
        const cursor = (await state(other.sessionId)).json.cursor;
        assert.equal((await post('/api/v1/room/leave', { sessionId: me.sessionId })).status, 200);
        assert.equal((await state(me.sessionId)).status, 401);
        const seen = (await state(other.sessionId, cursor)).json;
        assert.deepEqual(seen.events.map((e) => [e.type, e.action, e.user.username]), [['presence', 'left', 'Tester']]);
        assert.ok(!seen.users.some((u) => u.id === me.sessionId));
    });

    it('answers unknown API paths with not-found', async () => {
        for (const [method, p] of [['GET', '/api/v1/nothing'], ['POST', '/api/v1/rooms'], ['GET', '/api/v2/rooms']]) {
            const r = await request(svc.url, p, { method });
            assert.deepEqual([r.status, r.json], [404, { ok: false, error: 'not-found' }], `${method} ${p}`);
        }
    });

    it('resets to the demo state', async () => {
        const me = (await login('Tester')).json;
        await post('/__test/reset', {});
        assert.equal((await state(me.sessionId)).status, 401);
        assert.equal((await login('Tester')).status, 200);
    });
});

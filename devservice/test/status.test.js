'use strict';
// The own status, the mute of the room's sound and the private-state report.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('status and private state', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username) => (await post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2: '', networkCountry: 'SA',
        mode: 0, avatar: 3,
    })).json.sessionId;
    const userIn = async (sessionId, id) => (await request(svc.url,
        `/api/v1/room/state?sessionId=${sessionId}`)).json.users.find((u) => u.id === id);

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('shows the status and the muted sound to everybody', async () => {
        const me = await login('Tester');
        const other = await login('Sara');
        await post('/__test/user', { id: me, flags: 'x1' });
        assert.deepEqual((await post('/api/v1/room/status', { sessionId: me, status: 3 })).json, { ok: true });
        assert.equal((await userIn(other, me)).status, 3);
        await post('/api/v1/room/status', { sessionId: me, playbackMuted: true });
        await post('/api/v1/room/status', { sessionId: me, playbackMuted: true });
        assert.equal((await userIn(other, me)).sourceFlags, 'x1~');
        await post('/api/v1/room/status', { sessionId: me, playbackMuted: false });
        assert.equal((await userIn(other, me)).sourceFlags, 'x1');
    });

    it('refuses a bad status and an unknown session', async () => {
        const me = await login('Tester');
        for (const body of [{}, { status: 8 }, { status: -1 }, { status: 1.5 }, { status: '2' },
            { playbackMuted: 1 }]) {
            const r = await post('/api/v1/room/status', { sessionId: me, ...body });
            assert.deepEqual([r.status, r.json.error], [400, 'invalid-status'], JSON.stringify(body));
        }
        const r = await post('/api/v1/room/status', { sessionId: 'nobody', status: 1 });
        assert.deepEqual([r.status, r.json.error], [401, 'room-session-expired']);
    });

    it('keeps the private state and rejects private lines in mode 0', async () => {
        const me = await login('Tester');
        const other = await login('Sara');
        const r = await post('/api/v1/room/private-state', { sessionId: other, mode: 0, tabs: [me] });
        assert.deepEqual(r.json, { ok: true });
        const refused = await post('/api/v1/room/message', { sessionId: me, text: 'hi', toUserId: other });
        assert.deepEqual([refused.status, refused.json.error], [403, 'private-message-rejected']);
        await post('/api/v1/room/private-state', { sessionId: other, mode: 2, tabs: [] });
        assert.equal((await post('/api/v1/room/message', { sessionId: me, text: 'hi', toUserId: other })).status,
            200);
        for (const body of [{ mode: 1, tabs: [] }, { mode: 2 }, { mode: 2, tabs: [1] },
            { mode: 2, tabs: Array(11).fill('a') }]) {
            const bad = await post('/api/v1/room/private-state', { sessionId: me, ...body });
            assert.deepEqual([bad.status, bad.json.error], [400, 'invalid-private-state'], JSON.stringify(body));
        }
    });
});

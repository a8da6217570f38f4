'use strict';
// The private-state report: the open private tabs and the private mode.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('private state', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username) => (await post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2: '', networkCountry: 'SA',
        mode: 0, avatar: 3,
    })).json.sessionId;

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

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

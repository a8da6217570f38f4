'use strict';
// The password change of a registered name.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

describe('password change', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = (username, mode = 0, password2 = '') => post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2, mode, avatar: 3,
    });
    const nour = async (password = 'nour123') => (await login('Nour', 2, password)).json.sessionId;
    const change = (sessionId, fields) => post('/api/v1/room/profile/password', {
        sessionId, currentPassword: 'nour123', newPassword: 'secret9', confirmPassword: 'secret9',
        nameCode: 'NOUR-2468', ...fields,
    });
    const refusal = async (sessionId, fields) => {
        const r = await change(sessionId, fields);
        return [r.status, r.json.error];
    };

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('answers each refusal with its code', async () => {
        const me = await nour();
        const guest = (await login('Tester')).json.sessionId;
        assert.deepEqual(await refusal('nobody', {}), [401, 'room-session-expired']);
        assert.deepEqual(await refusal(guest, {}), [403, 'registered-account-required']);
        assert.deepEqual(await refusal(me, { newPassword: 5 }), [400, 'invalid-password-fields']);
        assert.deepEqual(await refusal(me, { nameCode: '' }), [400, 'name-code-required']);
        assert.deepEqual(await refusal(me, { currentPassword: 'wrong' }), [403, 'invalid-current-password']);
        assert.deepEqual(await refusal(me, { nameCode: 'NOUR-0000' }), [403, 'invalid-name-code']);
        assert.deepEqual(await refusal(me, { newPassword: '12345', confirmPassword: '12345' }),
            [400, 'new-password-too-short']);
        const long = 'x'.repeat(65);
        assert.deepEqual(await refusal(me, { newPassword: long, confirmPassword: long }), [400, 'password-too-long']);
        assert.deepEqual(await refusal(me, { confirmPassword: 'Secret9' }), [400, 'password-confirmation-mismatch']);
    });

    it('changes the password until reset', async () => {
        const me = await nour();
        const r = await change(me, {});
        assert.deepEqual([r.status, r.json], [200, { ok: true }]);
        await post('/api/v1/room/leave', { sessionId: me });
        assert.equal((await login('Nour', 2, 'nour123')).json.error, 'invalid-name-credentials');
        const again = await login('Nour', 2, 'secret9');
        assert.equal(again.status, 200);
        await post('/__test/reset', {});
        assert.equal((await login('Nour', 2, 'nour123')).status, 200);
    });

    it('refuses every try after five misses', async () => {
        const me = await nour();
        for (let i = 0; i < 5; ++i) await change(me, { currentPassword: `wrong${i}` });
        assert.deepEqual(await refusal(me, {}), [429, 'too-many-password-attempts']);
    });
});

'use strict';
// The own profile of a registered name, the premium name's extras and the
// avatar of the status request.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

const ROOM = 'us1002';

function record(overrides = {}) {
    return {
        realName: 'Test Name', gender: 'Male', birthdate: '01/01/2000', birthPlace: 'Syria', livesIn: 'Damascus',
        relationship: 'Single', work: 'Developer', aboutMe: 'Line one\nLine two', mood: '', style: 0,
        social: [{ enabled: true, value: '/prof.test' }, { enabled: true, value: '/proftest' },
            { enabled: true, value: 'watch?v=abc123' }, { enabled: false, value: '/proftest' },
            { enabled: true, value: '/@proftest' }],
        ...overrides,
    };
}

describe('own profile', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username, mode = 0, password2 = '') => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c1', password: '', password2, mode, avatar: 3,
    })).json;
    const profileOf = (sessionId, userId = sessionId) => request(svc.url,
        `/api/v1/room/user/profile?sessionId=${encodeURIComponent(sessionId)}&userId=${encodeURIComponent(userId)}`);
    const save = (sessionId, profile) => post('/api/v1/room/profile', { sessionId, profile });
    const refusal = async (sessionId, profile) => {
        const r = await save(sessionId, profile);
        return [r.status, r.json.error];
    };

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('saves the record, shows it to its owner and in the store', async () => {
        const nour = (await login('Nour', 2, 'nour123')).sessionId;
        assert.deepEqual((await save(nour, record())).json, { ok: true });
        const read = (await profileOf(nour)).json;
        assert.equal(read.own, true);
        assert.equal(read.profile.realName, 'Test Name');
        assert.equal(read.profile.expiresAt, '');
        const store = (await request(svc.url, '/__test/store')).json;
        assert.deepEqual(store.profiles.nour.social.map((s) => s.value),
            ['/prof.test', '/proftest', 'watch?v=abc123', '/proftest', '/@proftest']);
    });

    it('answers each refusal with its code', async () => {
        const nour = (await login('Nour', 2, 'nour123')).sessionId;
        const guest = (await login('Tester')).sessionId;
        const fourLinks = record().social.slice(0, 4);
        const cases = [
            ['nobody', record(), 401, 'room-session-expired'],
            [guest, record(), 403, 'registered-account-required'],
            [nour, 'text', 400, 'invalid-profile'],
            [nour, record({ work: 7 }), 400, 'invalid-profile-field'],
            [nour, record({ realName: 'x'.repeat(301) }), 400, 'invalid-profile-field'],
            [nour, record({ gender: 'a\tb' }), 400, 'invalid-profile-character'],
            [nour, record({ style: 1.5 }), 400, 'invalid-profile-style'],
            [nour, record({ style: 2 }), 400, 'premium-profile-feature-required'],
            [nour, record({ mood: 'happy' }), 400, 'premium-profile-feature-required'],
            [nour, record({ social: fourLinks }), 400, 'invalid-profile-social'],
            [nour, record({ social: [...fourLinks, { enabled: true, value: 'a b' }] }), 400, 'invalid-profile-social'],
            [nour, record({ aboutMe: 'x'.repeat(600) }), 400, 'profile-too-long'],
        ];
        for (const [session, profile, status, code] of cases) {
            assert.deepEqual(await refusal(session, profile), [status, code], code);
        }
    });

    it('measures as the client does: 700 passes, 701 does not', async () => {
        const rania = (await login('Rania', 2, 'rania123')).sessionId;
        const empty = record({ realName: '', gender: '', birthdate: '', birthPlace: '', livesIn: '', relationship: '',
            work: '', aboutMe: '', social: record().social.map((s) => ({ ...s, value: '' })) });
        // 38 + one style digit + an about text of n units, its one break counting 3.
        const about = (n) => `${'x'.repeat(n - 4)}\nx`;
        assert.equal((await save(rania, { ...empty, aboutMe: about(700 - 39) })).status, 200);
        assert.deepEqual(await refusal(rania, { ...empty, aboutMe: about(701 - 39) }), [400, 'profile-too-long']);
    });

    it('gives the premium name its expiry, mood and style, and others read it', async () => {
        const rania = await login('Rania', 2, 'rania123');
        assert.equal(rania.identityKind, 'premium');
        const other = (await login('Visitor')).sessionId;
        const read = (await profileOf(other, rania.sessionId)).json;
        assert.equal(read.own, false);
        assert.deepEqual([read.profile.mood, read.profile.style, read.profile.expiresAt],
            ['Coffee first', 3, '2027-06-30T00:00:00Z']);
        assert.equal((await save(rania.sessionId, record({ mood: 'Tea now', style: 5 }))).status, 200);
        const user = (await request(svc.url, `/api/v1/room/state?sessionId=${other}`)).json.users
            .find((u) => u.id === rania.sessionId);
        assert.deepEqual([user.profileMood, user.nameStyle], ['Tea now', 5]);
        assert.equal((await profileOf(other, other)).json.error, 'registered-account-required');
        const sami = (await post('/api/v1/room/login', { username: 'Sami', roomKey: ROOM, clientId: 'c', password: 'sami123',
            password2: '', mode: 1, avatar: 0 })).json.sessionId;
        assert.equal((await save(sami, record())).status, 200, 'a member has a profile too');
    });

    it('takes the avatar with the status', async () => {
        const me = (await login('Tester')).sessionId;
        assert.equal((await post('/api/v1/room/status', { sessionId: me, status: 2, avatar: 17 })).status, 200);
        const self = (await request(svc.url, `/api/v1/room/state?sessionId=${me}`)).json.session;
        assert.equal(self.avatar, 17);
        assert.equal((await post('/api/v1/room/status', { sessionId: me, avatar: 55 })).json.error, 'bad-status');
    });
});

'use strict';
// Votes: questions and results to the room from administrators, answers to
// the asker of the open question only.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

const ROOM = 'us1002';

describe('votes', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username) => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c', password: '', password2: '', networkCountry: 'SA', mode: 0, avatar: 1,
    })).json.sessionId;
    const state = async (sessionId, cursor) => (await request(svc.url,
        `/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`
        + (cursor === undefined ? '' : `&after=${cursor}`))).json;
    const vote = (sessionId, packet, toUserId) => post('/api/v1/room/vote',
        { sessionId, packet, ...(toUserId === undefined ? {} : { toUserId }) });
    const votes = async (sessionId, cursor) => (await state(sessionId, cursor)).events
        .filter((e) => e.type === 'vote').map((e) => [e.from.id, e.text, e.toUserId, e.private]);

    let admin;
    let member;
    let other;
    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(async () => {
        await post('/__test/reset', {});
        admin = await login('Asker');
        member = await login('Voter');
        other = await login('Bystander');
        await post('/__test/user', { id: admin, role: 'admin' });
    });

    it('sends a question to the room and each answer to the asker only', async () => {
        const cursor = (await state(member)).cursor;
        const question = `VTMG${admin}^;Which?^;Red^;Green^;Blue`;
        assert.equal((await vote(admin, question)).status, 200);
        for (const sid of [member, other]) {
            assert.deepEqual(await votes(sid, cursor), [[admin, question, '', false]]);
        }
        const answered = (await state(admin)).cursor;
        assert.equal((await vote(member, 'VTRTB', admin)).status, 200);
        assert.deepEqual(await votes(admin, answered), [[member, 'VTRTB', admin, true]]);
        assert.deepEqual(await votes(other, answered), []);
        assert.deepEqual(await votes(member, answered), []);
    });

    it('refuses answers to no question, to a replaced one and after the result', async () => {
        const cases = [
            { before: [], to: 'asker', error: 'vote-not-active' },
            { before: ['question'], to: 'bystander', error: 'vote-question-mismatch' },
            { before: ['question', 'result'], to: 'asker', error: 'vote-not-active' },
        ];
        for (const c of cases) {
            await post('/__test/reset', {});
            admin = await login('Asker');
            member = await login('Voter');
            other = await login('Bystander');
            await post('/__test/user', { id: admin, role: 'admin' });
            for (const what of c.before) {
                const packet = what === 'question' ? `VTMG${admin}^;Which?^;a^;b^;c`
                    : `VTMG${admin}^;Which?^;a^;1^;b^;0^;c^;0`;
                assert.equal((await vote(admin, packet)).status, 200);
            }
            const r = await vote(member, 'VTRTA', c.to === 'asker' ? admin : other);
            assert.deepEqual([r.status, r.json.error], [409, c.error]);
        }
    });

    it('checks who asks and what is sent', async () => {
        const byMember = await vote(member, `VTMG${member}^;Which?^;a^;b^;c`);
        assert.deepEqual([byMember.status, byMember.json.error], [403, 'vote-not-allowed']);
        for (const packet of ['', 'hello', `VTMG${admin}^;Which?^;a^;b`]) {
            assert.equal((await vote(admin, packet)).json.error, 'invalid-vote', packet);
        }
        await vote(admin, `VTMG${admin}^;Which?^;a^;b^;c`);
        assert.equal((await vote(member, 'VTRTD', admin)).json.error, 'invalid-vote');
        assert.equal((await vote('no-such-session', 'VTRTA', admin)).status, 401);
    });
});

'use strict';
// Moderation: kick, ban, mute and unmute, warnings, user information and
// broadcasts, each allowed to a moderator over a user of a lower rank and
// announced as "moderation" events.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

const ROOM = 'us1002';
const ACTION = '/api/v1/room/user/action';

describe('moderation', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username, extra = {}) => post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: `dev-${username}`, password: '', password2: '', networkCountry: 'SA',
        mode: 0, avatar: 1, ...extra,
    });
    const state = (sessionId, cursor) => request(svc.url, `/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`
        + (cursor === undefined ? '' : `&after=${cursor}`));
    const command = (sessionId, userId, code, option) => post(ACTION, {
        sessionId, userId, action: 'originalCommand', sourceMenu: 'PPMenu', commandPrefix: code,
        ...(option === undefined ? {} : { commandOptionId: option }),
    });
    const moderation = async (sessionId, cursor) => (await state(sessionId, cursor)).json.events
        .filter((e) => e.type === 'moderation');

    let sami;
    let layla;
    let omar;
    let cursor;
    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(async () => {
        await post('/__test/reset', {});
        sami = (await login('Sami', { mode: 1, password: 'sami123' })).json.sessionId;
        layla = (await login('Hala')).json.sessionId;
        omar = (await login('Fadi')).json.sessionId;
        cursor = (await state(omar)).json.cursor;
    });

    it('kicks: the session ends with the kick and the room is told', async () => {
        assert.equal((await command(sami, layla, 'KICK')).status, 200);
        const ended = await state(layla);
        assert.equal(ended.status, 401);
        assert.deepEqual(ended.json.ended, { action: 'kick', by: 'Sami', origin: 'moderator' });
        const events = await moderation(omar, cursor);
        assert.deepEqual(events.map((e) => [e.action, e.actor.username, e.user.username]), [['kick', 'Sami', 'Hala']]);
    });

    it('bans for the chosen time or for ever and refuses the next login', async () => {
        const cases = [
            { code: 'BANID', option: 6, days: 30 },
            { code: 'RBNID', option: undefined, days: null },
        ];
        for (const c of cases) {
            await post('/__test/reset', {});
            sami = (await login('Sami', { mode: 1, password: 'sami123' })).json.sessionId;
            layla = (await login('Hala')).json.sessionId;
            const at = (await state(sami)).json.cursor;
            assert.equal((await command(sami, layla, c.code, c.option)).status, 200, c.code);
            assert.equal((await state(layla)).json.ended.action, 'ban', c.code);
            const [event] = await moderation(sami, at);
            assert.equal(event.action, 'ban', c.code);
            if (c.days === null) {
                assert.equal(event.until, '', c.code);
            } else {
                assert.equal(Math.round((Date.parse(event.until) - Date.parse(event.at)) / 86400000), c.days, c.code);
            }
            const stored = (await request(svc.url, '/__test/store')).json.rooms[ROOM];
            const banned = stored.bannedUsers.find((u) => u.username === 'Hala');
            assert.deepEqual([banned.by, banned.minutes], ['Sami', c.days === null ? null : c.days * 1440], c.code);
            assert.deepEqual(stored.bannedClients, ['dev-Hala'], c.code);
            const again = await login('Hala');
            assert.deepEqual([again.status, again.json.error], [403, 'user-banned-from-room'], c.code);
            const otherName = await login('Hala2', { clientId: 'dev-Hala' });
            assert.deepEqual([otherName.status, otherName.json.error], [403, 'client-banned-from-room'], c.code);
        }
    });

    it('mutes the chosen kinds for the chosen time and unmutes', async () => {
        assert.equal((await command(sami, layla, 'SILENTTP--', 2)).status, 200);
        const [mute] = await moderation(layla, cursor);
        assert.deepEqual([mute.action, mute.kinds, mute.user.id], ['mute', 'TP', layla]);
        assert.equal(Date.parse(mute.until) - Date.parse(mute.at), 60 * 60000);
        const self = (await state(layla)).json.session.permissions;
        assert.deepEqual([self.sendText, self.sendPrivate, self.sendVoice], [false, false, true]);
        const refused = await post('/api/v1/room/message', { sessionId: layla, text: 'hello' });
        assert.equal(refused.status, 403);

        const muted = (await state(omar)).json.cursor;
        assert.equal((await command(sami, layla, 'UNST')).status, 200);
        const [unmute] = await moderation(omar, muted);
        assert.deepEqual([unmute.action, unmute.auto, unmute.user.id], ['unmute', false, layla]);
        assert.equal((await state(layla)).json.session.permissions.sendText, true);
        assert.equal((await post('/api/v1/room/message', { sessionId: layla, text: 'hello' })).status, 200);
    });

    it('refuses bad durations and kinds', async () => {
        for (const [code, option] of [['SILENTTPVW', 0], ['SILENTTPVW', 9], ['SILENT----', 1], ['BANID', undefined]]) {
            const r = await command(sami, layla, code, option);
            assert.deepEqual([r.status, r.json.error], [400, 'invalid-user-action'], `${code} ${option}`);
        }
        assert.deepEqual(await moderation(omar, cursor), []);
    });

    it('lets only a higher rank act, and never on oneself', async () => {
        await post('/__test/user', { id: omar, role: 'admin' });
        const cases = [
            [layla, omar, 'KICK'],
            [omar, sami, 'KICK'],
            [sami, sami, 'SILENTT---'],
            [layla, omar, 'GUIF'],
        ];
        for (const [actor, target, code] of cases) {
            const r = await command(actor, target, code, code.startsWith('SILENT') ? 1 : undefined);
            assert.deepEqual([r.status, r.json.error], [403, 'user-action-not-allowed'], `${code} on ${target}`);
        }
        assert.equal((await command(omar, layla, 'KICK')).status, 200);
    });

    it('answers the user information', async () => {
        const r = await command(sami, layla, 'GUIF');
        assert.equal(r.status, 200);
        const info = r.json.userInfo;
        assert.deepEqual([info.username, info.country, info.networkId.length], ['Hala', 'SA', 8]);
        assert.ok(info.durationSeconds >= 0);
    });

    it('shows a warning to its target only', async () => {
        const r = await post(ACTION, { sessionId: sami, userId: layla, action: 'warn', text: '  Calm down  ' });
        assert.equal(r.status, 200);
        const [warning] = await moderation(layla, cursor);
        assert.deepEqual([warning.action, warning.text, warning.actor.username], ['warn', 'Calm down', 'Sami']);
        assert.deepEqual(await moderation(omar, cursor), []);
        const blank = await post(ACTION, { sessionId: sami, userId: layla, action: 'warn', text: ' \r\n' });
        assert.equal(blank.status, 400);
        const byGuest = await post(ACTION, { sessionId: omar, userId: layla, action: 'warn', text: 'x' });
        assert.equal(byGuest.status, 403);
    });

    it('broadcasts to the room or to its administrators only', async () => {
        await post('/__test/user', { id: omar, role: 'admin' });
        const broadcasts = async (sid) => (await state(sid, cursor)).json.events
            .filter((e) => e.type === 'message' && e.serverBroadcast).map((e) => [e.text, e.popup]);
        assert.equal((await post('/api/v1/room/broadcast', { sessionId: sami, text: 'All', popup: true })).status, 200);
        assert.equal((await post('/api/v1/room/broadcast',
            { sessionId: sami, text: 'Admins', onlyAdmins: true })).status, 200);
        assert.deepEqual(await broadcasts(layla), [['All', true]]);
        assert.deepEqual(await broadcasts(omar), [['All', true], ['Admins', false]]);
        const refused = await post('/api/v1/room/broadcast', { sessionId: layla, text: 'Me' });
        assert.deepEqual([refused.status, refused.json.error], [403, 'broadcast-not-allowed']);
    });
});

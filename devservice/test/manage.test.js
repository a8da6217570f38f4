'use strict';
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');

const ROOM = 'us1002';

describe('room administration API', { timeout: 60000 }, () => {
    let svc;
    const get = (p) => request(svc.url, p);
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username, password, mode = 1) => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c1', password, password2: '', mode, avatar: 1,
    })).json.sessionId;
    const manage = (sessionId, extra = '') => get(`/api/v1/room/manage?sessionId=${sessionId}${extra}`);
    const store = async () => (await get('/__test/store')).json.rooms[ROOM];
    const seed = (room) => post('/__test/seed', { rooms: { [ROOM]: room } });

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('gives the master every right and the room facts', async () => {
        const sami = await login('Sami', 'sami123');
        const r = await manage(sami);
        assert.equal(r.status, 200);
        const j = r.json;
        assert.equal(j.room.name, 'Coffee Corner');
        assert.equal(j.room.owner, 'Sami');
        assert.equal(j.capabilities.canAccounts, true);
        assert.equal(j.capabilities.canClearLoginHistory, true);
        assert.deepEqual(j.capabilities.canManageRoles, { member: true, admin: true, superadmin: true, master: true });
        assert.deepEqual(j.roleAccountCounts, { member: 1, admin: 1, superadmin: 0, master: 1 });
        const own = j.accounts.find((a) => a.username === 'Sami');
        assert.deepEqual([own.roleCode, own.protected], [4, true]);
        assert.ok(j.activeUsers.some((u) => u.username === 'Sami'));
        for (const name of ['bannedRecords', 'bannedClients', 'bannedUsers', 'bannedIps', 'bannedIpUsers']) {
            assert.deepEqual(j[name], [], name);
        }
        assert.equal(j.loginHistoryCount, 1);
        assert.deepEqual([j.loginHistory[0].username, j.loginHistory[0].roleCode], ['Sami', 4]);
        assert.equal(j.loginHistory[0].ipDisplay, '7F000001');
    });

    it('gives an admin the letters of the role and a guest nothing', async () => {
        const layla = await login('Layla', 'layla123');
        const caps = (await manage(layla)).json.capabilities;
        assert.deepEqual(Object.keys(caps).filter((k) => caps[k] === true).sort(),
            ['canClearText', 'canDeviceBan', 'canKick', 'canMute', 'canPublic', 'canVoice']);
        assert.equal(Object.values(caps.canManageRoles).some((v) => v), false);
        const guest = await login('Visitor', '', 0);
        assert.deepEqual((await manage(guest)).json, { ok: false, error: 'room-manage-not-allowed' });
        assert.equal((await manage('nope')).status, 401);
    });

    it('pages the histories 100 rows at a time', async () => {
        const rows = Array.from({ length: 101 }, (_, i) => ({ infoId: String(i + 1), username: `u${i}`, at: '' }));
        assert.deepEqual((await seed({ loginHistory: rows })).json, { ok: true });
        const sami = await login('Sami', 'sami123');
        const first = (await manage(sami, '&loginPage=1&adminPage=1')).json;
        assert.equal(first.loginHistoryCount, 102);
        assert.equal(first.loginHistory.length, 100);
        const second = (await manage(sami, '&loginPage=2&adminPage=1')).json;
        assert.deepEqual(second.loginHistory.map((r) => r.infoId), ['100', '101']);
    });

    it('adds, edits and deletes accounts with admin history rows', async () => {
        const sami = await login('Sami', 'sami123');
        const accounts = (body) => post('/api/v1/room/manage/accounts', { sessionId: sami, ...body });
        assert.equal((await accounts({ action: 'add', username: 'Noor', password: 'pw12', roleCode: 3, flags: 'a',
            machineLock: true })).status, 200);
        assert.equal((await accounts({ action: 'add', username: 'noor', password: 'pw12', roleCode: 1 })).json.error,
            'account-exists');
        assert.equal((await accounts({ action: 'add', username: 'Zed', roleCode: 1 })).json.error, 'invalid-password');
        assert.equal((await accounts({ action: 'edit', username: 'Noor', roleCode: 2, flags: '' })).status, 200);
        let noor = (await store()).accounts.find((a) => a.username === 'Noor');
        assert.deepEqual([noor.roleCode, noor.password, noor.machineLock], [2, 'pw12', false],
            'an edit without a password keeps it');
        assert.equal((await accounts({ action: 'edit', username: 'Sami', roleCode: 4 })).json.error,
            'master-account-protected');
        assert.equal((await accounts({ action: 'delete', username: 'Noor' })).status, 200);
        noor = (await store()).accounts.find((a) => a.username === 'Noor');
        assert.equal(noor, undefined);
        const history = (await store()).adminHistory.map((r) => r.action);
        assert.deepEqual(history, ['delete-account', 'edit-account', 'add-account']);

        const layla = await login('Layla', 'layla123');
        assert.equal((await post('/api/v1/room/manage/accounts', { sessionId: layla, action: 'delete',
            username: 'Omar' })).json.error, 'account-management-not-allowed');
    });

    it('bans and unbans devices, addresses and user names', async () => {
        await seed({ bannedUsers: [{ username: 'Troll', by: 'Sami', at: '2026-01-01T00:00:00Z' }],
            bannedRecords: [{ kind: 'pc', value: 'dev1', username: 'Troll' }], bannedClients: ['dev1'] });
        const sami = await login('Sami', 'sami123');
        const ban = (body) => post('/api/v1/room/manage/ban', { sessionId: sami, ...body });
        assert.equal((await ban({ action: 'ban', kind: 'ip', value: '10.0.0.9' })).status, 200);
        assert.deepEqual((await store()).bannedIps, ['10.0.0.9']);
        assert.equal((await ban({ action: 'unban', kind: 'pc', value: 'dev1' })).status, 200);
        let room = await store();
        assert.deepEqual([room.bannedClients, room.bannedRecords], [[], []]);
        assert.equal((await ban({ action: 'unban', kind: 'pc', value: 'dev1' })).json.error, 'ban-not-found');
        const unban = await post('/api/v1/room/user/action', { sessionId: sami, action: 'unban', username: 'Troll' });
        assert.equal(unban.status, 200);
        room = await store();
        assert.deepEqual(room.bannedUsers, []);
        assert.deepEqual(room.adminHistory.map((r) => [r.action, r.target]),
            [['unban', 'Troll'], ['unban-pc', 'dev1'], ['ban-ip', '10.0.0.9']]);
    });

    it('keeps backups for the primary master, one a day, within the role limits', async () => {
        const sami = await login('Sami', 'sami123');
        const backups = (body) => post('/api/v1/room/manage/backups', { sessionId: sami, ...body });
        assert.equal((await backups({ action: 'create', description: 'First' })).status, 200);
        const second = await backups({ action: 'create', description: 'Second' });
        assert.deepEqual([second.status, second.json.error], [429, 'backup-daily-limit']);
        const listed = (await backups({ action: 'list' })).json.backups;
        assert.deepEqual(listed.map((b) => [b.description, b.master]), [['First', 'Sami']]);

        await post('/api/v1/room/manage/accounts', { sessionId: sami, action: 'add', username: 'Late',
            password: 'pw12', roleCode: 1 });
        assert.equal((await backups({ action: 'restore', id: listed[0].id })).status, 200);
        assert.equal((await store()).accounts.some((a) => a.username === 'Late'), false, 'the restore replaced them');

        const supers = Array.from({ length: 12 }, (_, i) => ({ username: `s${i}`, roleCode: 3 }));
        await seed({ backups: [{ id: 'big', description: 'Big', master: 'Sami', createdAt: '2025-01-01T00:00:00Z',
            accounts: supers, settings: {} }], roleLimits: { 3: 10 } });
        const refused = await backups({ action: 'restore', id: 'big' });
        assert.deepEqual(refused.json, { ok: false, error: 'backup-role-limit', roleIndex: 3, count: 12 });

        const layla = await login('Layla', 'layla123');
        assert.equal((await post('/api/v1/room/manage/backups', { sessionId: layla, action: 'list' })).json.error,
            'primary-master-only');
    });

    it('clears the login history', async () => {
        const sami = await login('Sami', 'sami123');
        assert.equal((await post('/api/v1/room/manage/logs', { sessionId: sami, action: 'clear' })).status, 200);
        const room = await store();
        assert.deepEqual(room.loginHistory, []);
        assert.equal(room.adminHistory[0].action, 'clear-login-history');
    });

    it('merges a settings save into the stored settings', async () => {
        assert.deepEqual((await seed({ settings: { whoCanTalk: 'registered', roomLockMode: 'password',
            videoQuality: 'hd' } })).json, { ok: true });
        const sami = await login('Sami', 'sami123');
        const saved = await post('/api/v1/room/settings', { sessionId: sami, color: '#E2A944',
            settings: { title: 'New title', desktopTheme: ['#112233', '#445566', '#778899', '#AABBCC', '#DDEEFF'],
                desktopThemeFlat: true, desktopTextStyle: 'classic' } });
        assert.equal(saved.status, 200);
        const room = await store();
        assert.equal(room.settings.title, 'New title');
        assert.equal(room.settings.whoCanTalk, 'registered');
        assert.equal(room.settings.roomLockMode, 'password');
        assert.equal(room.settings.videoQuality, 'hd');
        assert.equal(room.color, '#E2A944');
        assert.equal(room.adminHistory[0].action, 'save-settings');

        const state = (await get(`/api/v1/room/state?sessionId=${sami}`)).json;
        assert.equal(state.room.color, '#E2A944');
        assert.equal(state.room.settings.desktopThemeFlat, true);
        assert.equal(state.room.settings.desktopTextStyle, 'classic');
        assert.equal(state.room.settings.desktopTheme[4], '#DDEEFF');

        assert.equal((await post('/api/v1/room/settings', { sessionId: sami, settings: { title: ' ' } })).json.error,
            'invalid-title');
        const layla = await login('Layla', 'layla123');
        assert.equal((await post('/api/v1/room/settings', { sessionId: layla, settings: {} })).json.error,
            'settings-not-allowed');
    });

    it('refuses fixtures that do not have the store shape', async () => {
        for (const spec of [{}, { rooms: { zz0000: {} } }, { rooms: { [ROOM]: { accounts: {} } } },
            { rooms: { [ROOM]: { nothing: [] } } }, { rooms: { [ROOM]: { settings: [] } } }]) {
            assert.equal((await post('/__test/seed', spec)).status, 400, JSON.stringify(spec));
        }
    });

    it('lets an account added by a manager log in', async () => {
        const sami = await login('Sami', 'sami123');
        await post('/api/v1/room/manage/accounts', { sessionId: sami, action: 'add', username: 'Hadi',
            password: 'hadi1', roleCode: 3, flags: 'h' });
        const hadi = await login('Hadi', 'hadi1');
        const caps = (await manage(hadi)).json.capabilities;
        assert.equal(caps.canUnban, true);
        assert.equal(caps.canLoginLog, false, 'the letter h is switched off');
    });
});

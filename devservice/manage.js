'use strict';
// The room administration endpoints of the room API: the manage reply (room
// facts, the own rights, accounts, bans and the login and admin histories,
// 100 rows a page), account, ban, backup and log changes, the room settings
// and the unban of a user name. Every change adds an admin history row;
// every login adds a login history row. Each room keeps its own record.

const demo = require('./demo');

const PAGE_ROWS = 100;
const MIN_NAME_CHARS = 2;
const MAX_NAME_CHARS = 30;
const MIN_PASSWORD_CHARS = 4;
const MAX_PASSWORD_CHARS = 64;
const MAX_TITLE_CHARS = 100;
const MAX_DESCRIPTION_CHARS = 50;
const ROLE_NAMES = { 1: 'member', 2: 'admin', 3: 'superadmin', 4: 'master', 5: 'master' };
const ROLE_CODES = { member: 1, admin: 2, superadmin: 3, master: 4 };
// Letters a role may hold; each letter is one right of the manage reply.
const DEFAULT_LETTERS = { 2: 'abcdef', 3: 'abcdefgh', 4: 'abcdefghijklmno', 5: 'abcdefghijklmno' };
const LETTER_RIGHTS = {
    a: 'canDeviceBan', b: 'canMute', c: 'canKick', d: 'canVoice', e: 'canClearText', f: 'canPublic', g: 'canUnban',
    h: 'canLoginLog', i: 'canAccounts', j: 'member', k: 'admin', l: 'superadmin', m: 'master', n: 'canEditSettings',
    o: 'canAdminLog',
};
const ROLE_RIGHTS = new Set(['member', 'admin', 'superadmin', 'master']);
const BAN_ARRAYS = ['bannedRecords', 'bannedClients', 'bannedUsers', 'bannedIps', 'bannedIpUsers'];
// The most accounts of each role (index 1 members to 4 masters) a restore may bring.
const DEFAULT_ROLE_LIMITS = { 1: 500, 2: 50, 3: 20, 4: 10 };
// Settings of a new room besides those the room keeps as its own fields; no
// "desktopTheme" until a manager saves one, so the room's colour gives the look.
const DEFAULT_SETTINGS = {
    whoCanStartCamera: 'all', guestDuration: 0, memberDuration: 0, adminDuration: 0, superAdminDuration: 0,
    masterDuration: 0, roomLockReason: '', allowAddMaster: false, allowEditSettings: false, designTheme: '0',
    mobileTheme: '0', desktopThemeFlat: false, desktopTextStyle: 'modern',
};
// Settings the room keeps as its own fields (the login, the voice and the state read them).
const ROOM_FIELDS = {
    title: 'title', roomLockMode: 'lockMode', whoCanTalk: 'whoCanTalk', whoCanStartPrivate: 'whoCanStartPrivate',
    welcome: 'welcome',
};

function reply(status, json) {
    return { status, json };
}

function fail(status, code, extra = {}) {
    return reply(status, { ok: false, error: code, ...extra });
}

function sameName(a, b) {
    return String(a).toLocaleLowerCase() === String(b).toLocaleLowerCase();
}

function now() {
    return new Date().toISOString();
}

function copy(value) {
    return JSON.parse(JSON.stringify(value));
}

function isObject(value) {
    return !!value && typeof value === 'object' && !Array.isArray(value);
}

function roleCodeOf(account) {
    return Math.min(Math.max(Math.trunc(Number(account.roleCode) || 1), 1), 5);
}

// The role index of a restore's limits: masters of both codes count as 4.
function limitIndex(roleCode) {
    return Math.min(roleCode, 4);
}

// A room's administration record, made with the room.
function newRecord() {
    const accounts = demo.MEMBERS.map((m) => ({
        username: m.username, password: m.password, roleCode: ROLE_CODES[m.role] || 1, flags: '',
        machineLock: false, clientId: '', protected: m.role === 'master',
    }));
    const record = { accounts, settings: copy(DEFAULT_SETTINGS), backups: [], loginHistory: [], adminHistory: [],
        roleLimits: { ...DEFAULT_ROLE_LIMITS }, nextInfoId: 1 };
    for (const name of BAN_ARRAYS) record[name] = [];
    return record;
}

class ManageApi {
    // rooms: the RoomService.
    constructor(rooms) {
        this.rooms = rooms;
    }

    routes() {
        return {
            'GET /api/v1/room/manage': (q) => this.manage(q),
            'POST /api/v1/room/manage/accounts': (q, b) => this.accounts(b),
            'POST /api/v1/room/manage/ban': (q, b) => this.ban(b),
            'POST /api/v1/room/manage/backups': (q, b) => this.backups(b),
            'POST /api/v1/room/manage/logs': (q, b) => this.logs(b),
            'POST /api/v1/room/settings': (q, b) => this.settings(b),
        };
    }

    // The account of a name in the room, or undefined.
    static accountOf(room, username) {
        return room.admin.accounts.find((a) => sameName(a.username, username));
    }

    // The session role of a room account's login.
    static roleOf(account) {
        return ROLE_NAMES[roleCodeOf(account)];
    }

    // The settings as the state and the manage reply give them.
    static settingsOf(room) {
        const own = {};
        for (const [key, field] of Object.entries(ROOM_FIELDS)) own[key] = room[field];
        return { ...room.admin.settings, ...own };
    }

    // Merges given settings into the room's: its own fields, everything else kept as given.
    static mergeSettings(room, given) {
        for (const [key, value] of Object.entries(given)) {
            if (ROOM_FIELDS[key]) room[ROOM_FIELDS[key]] = String(value);
            else room.admin.settings[key] = copy(value);
        }
    }

    // The rights of a session: a root or the room's master holds all; an
    // account holds its role's letters but those switched off; anyone else none.
    static rightsOf(session) {
        const rights = { canClearLoginHistory: false, canManageRoles: {} };
        for (const right of Object.values(LETTER_RIGHTS)) {
            if (ROLE_RIGHTS.has(right)) rights.canManageRoles[right] = false;
            else rights[right] = false;
        }
        const account = ManageApi.accountOf(session.room, session.username);
        let letters = '';
        if (session.role === 'root') letters = DEFAULT_LETTERS[4];
        else if (account && session.loginMode === 1) {
            const role = roleCodeOf(account);
            letters = [...(DEFAULT_LETTERS[role] || '')].filter((l) => !account.flags.includes(l)).join('');
        }
        for (const letter of letters) {
            const right = LETTER_RIGHTS[letter];
            if (ROLE_RIGHTS.has(right)) rights.canManageRoles[right] = true;
            else rights[right] = true;
        }
        rights.canClearLoginHistory = rights.canLoginLog && letters.includes('o');
        return rights;
    }

    // The session's own protected account, or a root.
    static isPrimaryMaster(session) {
        if (session.role === 'root') return true;
        const account = ManageApi.accountOf(session.room, session.username);
        return !!account && account.protected && session.loginMode === 1;
    }

    // A manager's session of the body, or {refused}.
    manager(sessionId) {
        const session = this.rooms.sessionOf(sessionId);
        if (!session) return { refused: this.rooms.expired(sessionId) };
        const rights = ManageApi.rightsOf(session);
        const any = Object.values(rights).some((v) => v === true) || ManageApi.isPrimaryMaster(session);
        if (!any) return { refused: fail(403, 'room-manage-not-allowed') };
        return { session, rights };
    }

    static history(room, session, action, target, roleCode = 0) {
        room.admin.adminHistory.unshift({ action, actor: session.username, target, roleCode, at: now() });
    }

    // Test and login hook: a login history row for a new session.
    recordLogin(session, ip = '127.0.0.1') {
        const record = session.room.admin;
        const account = session.loginMode === 1 ? ManageApi.accountOf(session.room, session.username) : undefined;
        const ipDisplay = ip.split('.').map((n) => Number(n).toString(16).toUpperCase().padStart(2, '0')).join('');
        record.loginHistory.unshift({
            infoId: String(record.nextInfoId++), username: session.username, clientId: session.clientId || '',
            ip, ipDisplay: ipDisplay.length === 8 ? ipDisplay : '', country: '', location: '',
            roleCode: account ? roleCodeOf(account) : 0, at: now(), logoutAt: '', durationSeconds: 0,
        });
    }

    manage(query) {
        const { session, rights, refused } = this.manager(query.get('sessionId'));
        if (refused) return refused;
        const room = session.room;
        const record = room.admin;
        const page = (name) => Math.max(1, Number.parseInt(query.get(name) || '1', 10) || 1);
        const slice = (rows, p) => rows.slice((p - 1) * PAGE_ROWS, p * PAGE_ROWS);
        const counts = { member: 0, admin: 0, superadmin: 0, master: 0 };
        for (const account of record.accounts) counts[ROLE_NAMES[roleCodeOf(account)]] += 1;
        const bans = {};
        for (const name of BAN_ARRAYS) bans[name] = copy(record[name]);
        return reply(200, {
            ok: true,
            room: {
                rid: room.rid, rkey: room.rkey, name: room.name, owner: record.accounts.find((a) => a.protected)?.username
                    || '', capacity: 100, expiresAt: '2027-12-31T00:00:00Z', color: room.color,
                settings: ManageApi.settingsOf(room),
            },
            capabilities: rights,
            roleAccountCounts: counts,
            activeUsers: room.users().map((u) => ({ id: u.id, username: u.username, role: u.role })),
            accounts: record.accounts.map((a) => ({
                username: a.username, roleCode: a.roleCode, flags: a.flags, machineLock: a.machineLock,
                clientId: a.clientId, protected: a.protected,
            })),
            ...bans,
            loginHistory: slice(record.loginHistory, page('loginPage')),
            loginHistoryCount: record.loginHistory.length,
            adminHistory: slice(record.adminHistory, page('adminPage')),
            adminHistoryCount: record.adminHistory.length,
        });
    }

    accounts(body) {
        const { session, rights, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        if (!rights.canAccounts) return fail(403, 'account-management-not-allowed');
        const room = session.room;
        const username = typeof body.username === 'string' ? body.username.trim() : '';
        const existing = ManageApi.accountOf(room, username);
        const mayHandle = (code) => rights.canManageRoles[ROLE_NAMES[code]] === true;
        if (body.action === 'delete') {
            if (!existing) return fail(404, 'account-not-found');
            if (existing.protected) return fail(403, 'master-account-protected');
            if (!mayHandle(roleCodeOf(existing))) return fail(403, 'role-not-allowed');
            room.admin.accounts.splice(room.admin.accounts.indexOf(existing), 1);
            ManageApi.history(room, session, 'delete-account', existing.username, roleCodeOf(existing));
            return reply(200, { ok: true });
        }
        if (body.action !== 'add' && body.action !== 'edit') return fail(400, 'invalid-account-action');
        const chars = Array.from(username).length;
        if (chars < MIN_NAME_CHARS || chars > MAX_NAME_CHARS) return fail(400, 'invalid-username');
        const roleCode = body.roleCode;
        if (!Number.isInteger(roleCode) || roleCode < 1 || roleCode > 5) return fail(400, 'invalid-role');
        if (!mayHandle(roleCode)) return fail(403, 'role-not-allowed');
        const flags = typeof body.flags === 'string' ? body.flags : '';
        if (!/^[a-o]*$/.test(flags)) return fail(400, 'invalid-flags');
        const password = body.password;
        if (password !== undefined && (typeof password !== 'string' || password.length < MIN_PASSWORD_CHARS
            || password.length > MAX_PASSWORD_CHARS)) return fail(400, 'invalid-password');
        const machineLock = body.machineLock === true;
        if (body.action === 'add') {
            if (existing) return fail(409, 'account-exists');
            if (password === undefined) return fail(400, 'invalid-password');
            room.admin.accounts.push({ username, password, roleCode, flags, machineLock, clientId: '',
                protected: false });
            ManageApi.history(room, session, 'add-account', username, roleCode);
            return reply(200, { ok: true });
        }
        if (!existing) return fail(404, 'account-not-found');
        if (existing.protected) return fail(403, 'master-account-protected');
        if (!mayHandle(roleCodeOf(existing))) return fail(403, 'role-not-allowed');
        Object.assign(existing, { roleCode, flags, machineLock, ...(password === undefined ? {} : { password }) });
        ManageApi.history(room, session, 'edit-account', existing.username, roleCode);
        return reply(200, { ok: true });
    }

    ban(body) {
        const { session, rights, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        const record = session.room.admin;
        const value = typeof body.value === 'string' ? body.value : '';
        if (!value || !['pc', 'ip'].includes(body.kind)) return fail(400, 'invalid-ban');
        const plain = body.kind === 'ip' ? 'bannedIps' : 'bannedClients';
        if (body.action === 'ban') {
            if (!rights.canDeviceBan) return fail(403, 'ban-not-allowed');
            if (!record[plain].includes(value)) record[plain].push(value);
            ManageApi.history(session.room, session, `ban-${body.kind}`, value);
            return reply(200, { ok: true });
        }
        if (body.action !== 'unban') return fail(400, 'invalid-ban');
        if (!rights.canUnban && !rights.canAccounts) return fail(403, 'unban-not-allowed');
        const before = record[plain].length + record.bannedRecords.length;
        record[plain] = record[plain].filter((v) => v !== value);
        record.bannedRecords = record.bannedRecords.filter((r) => r.value !== value);
        if (body.kind === 'ip') record.bannedIpUsers = record.bannedIpUsers.filter((r) => r.ip !== value);
        if (record[plain].length + record.bannedRecords.length === before) return fail(404, 'ban-not-found');
        ManageApi.history(session.room, session, `unban-${body.kind}`, value);
        return reply(200, { ok: true });
    }

    // POST /api/v1/room/user/action "unban": lifts the ban of a user name.
    unbanUser(body) {
        const { session, rights, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        if (!rights.canUnban && !rights.canAccounts) return fail(403, 'unban-not-allowed');
        const record = session.room.admin;
        const username = typeof body.username === 'string' ? body.username : '';
        const kept = record.bannedUsers.filter((u) => u.username !== username);
        if (!username || kept.length === record.bannedUsers.length) return fail(404, 'ban-not-found');
        record.bannedUsers = kept;
        ManageApi.history(session.room, session, 'unban', username);
        return reply(200, { ok: true });
    }

    backups(body) {
        const { session, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        if (!ManageApi.isPrimaryMaster(session)) return fail(403, 'primary-master-only');
        const room = session.room;
        const record = room.admin;
        if (body.action === 'list') {
            return reply(200, { ok: true, backups: record.backups.map((b) => ({
                id: b.id, description: b.description, master: b.master, createdAt: b.createdAt })) });
        }
        if (body.action === 'create') {
            const description = typeof body.description === 'string' ? body.description : '';
            if (Array.from(description).length > MAX_DESCRIPTION_CHARS) return fail(400, 'invalid-description');
            const today = now().slice(0, 10);
            if (record.backups.some((b) => b.createdAt.slice(0, 10) === today)) return fail(429, 'backup-daily-limit');
            record.backups.unshift({
                id: `bk-${record.backups.length + 1}-${Date.now()}`, description, master: session.username,
                createdAt: now(), accounts: copy(record.accounts), settings: ManageApi.settingsOf(room),
            });
            return reply(200, { ok: true });
        }
        if (body.action !== 'restore') return fail(400, 'invalid-backup-action');
        const backup = record.backups.find((b) => b.id === body.id);
        if (!backup) return fail(404, 'backup-not-found');
        const counts = { 1: 0, 2: 0, 3: 0, 4: 0 };
        for (const account of backup.accounts || []) counts[limitIndex(roleCodeOf(account))] += 1;
        for (const index of [1, 2, 3, 4]) {
            if (counts[index] > record.roleLimits[index]) {
                return fail(400, 'backup-role-limit', { roleIndex: index, count: counts[index] });
            }
        }
        record.accounts = copy(backup.accounts || []);
        ManageApi.mergeSettings(room, copy(backup.settings || {}));
        return reply(200, { ok: true });
    }

    logs(body) {
        const { session, rights, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        if (body.action !== 'clear') return fail(400, 'invalid-log-action');
        if (!rights.canClearLoginHistory) return fail(403, 'clear-log-not-allowed');
        session.room.admin.loginHistory = [];
        ManageApi.history(session.room, session, 'clear-login-history', '');
        return reply(200, { ok: true });
    }

    settings(body) {
        const { session, rights, refused } = this.manager(body.sessionId);
        if (refused) return refused;
        if (!rights.canEditSettings) return fail(403, 'settings-not-allowed');
        if (!isObject(body.settings)) return fail(400, 'invalid-settings');
        const given = { ...body.settings };
        if ('title' in given) {
            const title = typeof given.title === 'string' ? given.title.trim() : '';
            if (!title || Array.from(title).length > MAX_TITLE_CHARS) return fail(400, 'invalid-title');
        }
        if (body.color !== undefined && !/^#[0-9A-Fa-f]{6}$/.test(String(body.color))) {
            return fail(400, 'invalid-color');
        }
        if (!ManageApi.isPrimaryMaster(session)) {
            delete given.allowAddMaster;
            delete given.allowEditSettings;
        }
        const room = session.room;
        ManageApi.mergeSettings(room, given);
        if (body.color !== undefined) room.color = String(body.color);
        ManageApi.history(room, session, 'save-settings', room.name);
        return reply(200, { ok: true });
    }

    // Test control: the rooms' records by room key, with the settings, the
    // colour and the join requests.
    store() {
        const rooms = {};
        for (const [key, room] of this.rooms.rooms) {
            rooms[key] = {
                ...copy(room.admin), name: room.name, color: room.color, settings: ManageApi.settingsOf(room),
                joinRequests: this.rooms.gateApi.ofRoom(room),
            };
        }
        return { rooms };
    }

    // Test control: merges fixtures in the store's shape. Per room: "settings"
    // merges, "name" and "color" replace, "roleLimits" merges, and every other
    // member of the record (accounts, ban arrays, backups, histories)
    // replaces. False for an unknown room or a member of the wrong kind.
    seed(spec) {
        if (!isObject(spec.rooms)) return false;
        for (const [key, given] of Object.entries(spec.rooms)) {
            const room = this.rooms.rooms.get(key);
            if (!room || !isObject(given)) return false;
            for (const [name, value] of Object.entries(given)) {
                if (name === 'settings' || name === 'roleLimits') {
                    if (!isObject(value)) return false;
                } else if (name === 'name' || name === 'color') {
                    if (typeof value !== 'string') return false;
                } else if (!Array.isArray(value) || !(name in room.admin)) {
                    return false;
                }
            }
            for (const [name, value] of Object.entries(given)) {
                if (name === 'settings') ManageApi.mergeSettings(room, value);
                else if (name === 'roleLimits') Object.assign(room.admin.roleLimits, value);
                else if (name === 'name' || name === 'color') room[name] = value;
                else room.admin[name] = copy(value);
            }
        }
        return true;
    }
}

module.exports = { ManageApi, newRecord };

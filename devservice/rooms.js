'use strict';
// The room model of the dev service and the handlers of its REST API.

const crypto = require('crypto');
const demo = require('./demo');
const { PictureStore, UPLOAD_PREFIX } = require('./pictures');
const { SpeakingQueue } = require('./voice');
const { VoiceApi } = require('./voice_api');
const { ManageApi, newRecord } = require('./manage');
const { VideoApi } = require('./video_api');
const { VoteApi } = require('./vote_api');
const { ModerationApi } = require('./moderation_api');
const { ProfileEditApi } = require('./profile_edit_api');
const { GateApi } = require('./gate_api');

const MAX_NAME_CHARS = 30;
const MIN_NAME_CHARS = 2;
const MAX_MESSAGE_CHARS = 300;
const MAX_AVATAR = 54;
const MAX_PRIVATE_TABS = 10;
const MIN_NEW_PASSWORD = 6;
const MAX_PASSWORD = 64;
const MAX_PASSWORD_MISSES = 5;
const PASSWORD_FIELDS = ['currentPassword', 'newPassword', 'confirmPassword', 'nameCode'];
const KEPT_EVENTS = 1000;
const HISTORY_EVENTS = 20;
// The most residents a test may give a room.
const MAX_RESIDENTS = 5000;

const GUEST_PERMISSIONS = {
    sendText: true, sendPrivate: true, sendVoice: true, sendPublic: true,
    clearText: false, sendPhoto: false, manageRoom: false, sendCamera: true,
};
const MANAGER_ROLES = new Set(['root', 'master']);
const SESSION_HEADER = 'x-zuna-session-id';
const USER_MEMBERS = ['from', 'user', 'actor'];
const PERMISSION_NAMES = Object.keys(GUEST_PERMISSIONS);

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function trimBlanks(text) {
    return text.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
}

function codePoints(text) {
    return Array.from(text).length;
}

function sameName(a, b) {
    return a.toLocaleLowerCase() === b.toLocaleLowerCase();
}

function colorFor(name) {
    const hash = crypto.createHash('sha1').update(name).digest();
    return demo.COLORS[hash[0] % demo.COLORS.length];
}

function permissionsFor(role) {
    const manager = MANAGER_ROLES.has(role);
    return { ...GUEST_PERMISSIONS, clearText: manager, sendPhoto: manager, manageRoom: manager };
}

// A user as the room state and the events carry it.
function userElement(user) {
    return {
        id: user.id,
        username: user.username,
        role: user.role,
        avatar: user.avatar,
        status: user.status,
        color: user.color,
        ...(user.roleCode === undefined ? {} : { roleCode: user.roleCode }),
        cameraPublishing: !!user.cameraPublishing,
        sourceFlags: user.sourceFlags || '',
        profilePhotoUrl: user.photo || '',
        nameStyle: user.nameStyle || 0,
        profileMood: user.mood || '',
        identity: { kind: user.identityKind },
        permissions: {
            sendText: user.permissions.sendText,
            sendVoice: user.permissions.sendVoice,
            sendPrivate: user.permissions.sendPrivate,
        },
    };
}

// A user member of an injected event: an object naming a user of the room by
// "id" gets that user's element under the members it gives itself.
function filledUser(room, given) {
    if (!given || typeof given !== 'object' || Array.isArray(given) || typeof given.id !== 'string') return given;
    const user = room.findUser(given.id);
    return user ? { ...userElement(user), ...given } : given;
}

class Room {
    constructor(def, firstResident) {
        Object.assign(this, {
            rid: def.rid, rkey: def.rkey, name: def.name, nat: def.nat, category: def.category,
            featured: !!def.featured, loginMode: def.loginMode || 0, lockMode: def.lockMode || 'open',
            color: def.color, welcome: def.welcome || '', title: def.name, whoCanTalk: 'all',
            whoCanStartPrivate: 'all',
        });
        // Join requests: pending replies before the masters decide, and their decision.
        this.gate = { pending: def.gatePending || 0, outcome: def.gateOutcome || 'accept' };
        this.firstResident = firstResident;
        this.setResidents(def.residents);
        this.sessions = new Map();
        this.events = [];
        this.cursor = 0;
        this.voice = new SpeakingQueue();
        // Accounts, bans, backups, histories and the settings beyond the fields above.
        this.admin = newRecord();
        // Names of expired sessions that stay taken until their time: {username, until}.
        this.heldNames = [];
    }

    // The room's residents made afresh, `count` of them; past the length of
    // the list of names, a name gets the resident's number after it.
    setResidents(count) {
        this.residents = [];
        const names = demo.RESIDENT_NAMES;
        for (let i = 0; i < count; i++) {
            const username = names[(this.firstResident + i) % names.length] + (i < names.length ? '' : String(i + 1));
            const role = i < demo.RESIDENT_ROLES.length ? demo.RESIDENT_ROLES[i] : 'guest';
            this.residents.push({
                id: `r-${this.rid}-${i + 1}`, username, role, avatar: (this.rid + i * 7) % (MAX_AVATAR + 1),
                status: i % 4 === 3 ? 1 : 0, color: colorFor(username), identityKind: role === 'guest' ? '' : 'member',
                permissions: permissionsFor(role),
            });
        }
    }

    users() {
        return [...this.residents, ...this.sessions.values()];
    }

    findUser(id) {
        return this.sessions.get(id) || this.residents.find((u) => u.id === id);
    }

    nameTaken(username) {
        const now = Date.now();
        this.heldNames = this.heldNames.filter((h) => h.until > now);
        return this.users().some((u) => sameName(u.username, username))
            || this.heldNames.some((h) => sameName(h.username, username));
    }

    // Appends an event; visibleTo is null for everyone or a list of user ids.
    addEvent(event, visibleTo = null) {
        this.cursor += 1;
        const stored = { id: this.cursor, at: new Date().toISOString(), ...event };
        this.events.push({ seq: this.cursor, visibleTo, event: stored });
        if (this.events.length > KEPT_EVENTS) this.events.splice(0, this.events.length - KEPT_EVENTS);
        return this.cursor;
    }

    // Events a user may see: after the cursor, or the recent ones without one.
    eventsFor(userId, after) {
        const visible = this.events.filter((e) => !e.visibleTo || e.visibleTo.includes(userId));
        const chosen = after === null ? visible.slice(-HISTORY_EVENTS) : visible.filter((e) => e.seq > after);
        return chosen.map((e) => e.event);
    }

    listEntry() {
        return {
            rid: this.rid, rkey: this.rkey, name: this.name, users: this.users().length, nat: this.nat,
            loginMode: this.loginMode, featured: this.featured, category: this.category,
        };
    }

    settings() {
        return ManageApi.settingsOf(this);
    }
}

class RoomService {
    // media(): the media double, loaded on first use, or null without one;
    // loadedMedia(): the double only once it is loaded.
    constructor({ media = () => null, loadedMedia = () => null } = {}) {
        this.voiceApi = new VoiceApi(this, media, loadedMedia);
        this.manageApi = new ManageApi(this);
        this.videoApi = new VideoApi({
            rooms: this, media, configured: () => this.voiceApi.configured, userElement,
        });
        this.voteApi = new VoteApi(this, userElement);
        this.moderationApi = new ModerationApi(this, userElement);
        this.profileEditApi = new ProfileEditApi(this, demo.REGISTERED);
        this.gateApi = new GateApi(this);
        this.reset();
        this.routes = {
            ...this.voiceApi.routes(),
            ...this.manageApi.routes(),
            ...this.videoApi.routes(),
            ...this.voteApi.routes(),
            ...this.moderationApi.routes(),
            ...this.profileEditApi.routes(),
            ...this.gateApi.routes(),
            'GET /api/v1/rooms': () => this.listRooms(),
            'GET /api/v1/room/login-info': (q) => this.loginInfo(q),
            'POST /api/v1/room/login': (q, b) => this.login(b),
            'GET /api/v1/room/state': (q) => this.state(q),
            'POST /api/v1/room/message': (q, b) => this.message(b),
            'POST /api/v1/room/typing': (q, b) => this.typing(b),
            'POST /api/v1/room/private-state': (q, b) => this.privateState(b),
            'POST /api/v1/room/profile/password': (q, b) => this.changePassword(b),
            'POST /api/v1/room/leave': (q, b) => this.leave(b),
            'POST /api/v1/room/status': (q, b) => this.status(b),
            'POST /api/v1/room/clear-text': (q, b) => this.clearText(b),
            'POST /api/v1/room/user/action': (q, b) => this.userAction(b),
        };
        // Routes that take the raw body and the request headers.
        this.rawRoutes = {
            'POST /api/v1/room/image': (q, b, h) => this.image(b, h),
        };
    }

    // Back to the demo rooms without any session.
    reset() {
        this.rooms = new Map();
        let firstResident = 0;
        for (const def of demo.ROOMS) {
            const room = new Room(def, firstResident);
            room.voice.onChange = () => this.voiceApi.syncPublish(room);
            this.rooms.set(def.rkey, room);
            firstResident += def.residents;
        }
        this.voiceApi.configured = true;
        this.sessions = new Map();
        this.gateApi.reset();
        // Sessions ended by moderation: id -> the "ended" member of their replies.
        this.endings = new Map();
        this.pictures = new PictureStore();
        // Registered names: lower-case name -> {password, misses}.
        this.profileEditApi.reset();
        this.accounts = new Map(demo.REGISTERED.map((r) => [r.username.toLowerCase(), { password: r.password,
            misses: 0 }]));
    }

    // The scripted wait of /__test/gate (GateApi.setGate).
    setGate(roomKey, pending, outcome) {
        return this.gateApi.setGate(roomKey, pending, outcome);
    }

    // Answers one API request or picture download; query is a
    // URLSearchParams, body a Buffer, headers with lower-case names. Returns
    // {status, json} or {status, type, bytes}, or null when no route has this
    // method and path.
    handle(method, pathname, query, body, headers = {}) {
        if (method === 'GET' && pathname.startsWith(UPLOAD_PREFIX)) return this.picture(pathname, headers);
        const raw = this.rawRoutes[`${method} ${pathname}`];
        if (raw) return raw(query, body, headers);
        const route = this.routes[`${method} ${pathname}`];
        if (!route) return null;
        let parsed = {};
        if (method === 'POST') {
            try {
                parsed = JSON.parse(body.toString('utf8'));
            } catch {
                return fail(400, 'bad-request');
            }
            if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return fail(400, 'bad-request');
        }
        return route(query, parsed);
    }

    listRooms() {
        return reply(200, {
            ok: true,
            rooms: [...this.rooms.values()].map((r) => r.listEntry()),
            countries: { ...demo.COUNTRIES },
        });
    }

    loginInfo(query) {
        const roomKey = query.get('roomKey') || '';
        if (!roomKey) return fail(400, 'invalid-room-key');
        const room = this.rooms.get(roomKey);
        if (!room) return fail(404, 'room-not-found');
        return reply(200, {
            ok: true, roomKey: room.rkey, name: room.name, loginMode: room.loginMode, roomLockMode: room.lockMode,
        });
    }

    // Checks the credentials of a login; returns {username, role, identityKind},
    // or {refused: error reply}.
    identify(room, username, mode, body) {
        const member = demo.MEMBERS.find((m) => sameName(m.username, username));
        const registered = demo.REGISTERED.find((r) => sameName(r.username, username));
        if (room.loginMode === 2 && mode !== 1) return { refused: fail(403, 'member-required') };
        if (mode === 1) {
            if (member && member.password === body.password) {
                return { role: member.role, identityKind: 'member', username: member.username };
            }
            const account = ManageApi.accountOf(room, username);
            if (!account || account.password !== body.password) {
                return { refused: fail(403, 'invalid-member-credentials') };
            }
            return { role: ManageApi.roleOf(account), identityKind: 'member', username: account.username };
        }
        if (mode === 2) {
            if (!registered || this.accounts.get(registered.username.toLowerCase()).password !== body.password2) {
                return { refused: fail(403, 'invalid-name-credentials') };
            }
            return { role: 'guest', identityKind: registered.kind || 'registered', username: registered.username };
        }
        if (member || registered) return { refused: fail(403, 'registered-account-required') };
        return { role: 'guest', identityKind: '', username };
    }

    login(body) {
        const roomKey = typeof body.roomKey === 'string' ? body.roomKey : '';
        if (!roomKey) return fail(400, 'invalid-room-key');
        const room = this.rooms.get(roomKey);
        if (!room) return fail(404, 'room-not-found');
        const username = trimBlanks(typeof body.username === 'string' ? body.username : '');
        if (!username) return fail(400, 'empty-username');
        if (codePoints(username) < MIN_NAME_CHARS) return fail(400, 'username-too-short');
        if (codePoints(username) > MAX_NAME_CHARS) return fail(400, 'username-too-long');
        const mode = body.mode === undefined ? 0 : body.mode;
        if (![0, 1, 2].includes(mode)) return fail(400, 'invalid-mode');
        const avatar = body.avatar === undefined ? 0 : body.avatar;
        if (!Number.isInteger(avatar) || avatar < 0 || avatar > MAX_AVATAR) return fail(400, 'invalid-avatar');
        if (room.lockMode === 'locked') return fail(403, 'room-locked');
        const who = this.identify(room, username, mode, body);
        if (who.refused) return who.refused;
        if (room.nameTaken(who.username)) return fail(409, 'username-already-in-room');
        const banned = this.moderationApi.loginRefusal(room, who.username, body.clientId);
        if (banned) {
            this.gateApi.forget(room, body);
            return fail(403, banned);
        }
        const waiting = this.gateApi.answer(room, body, who.role);
        if (waiting) return waiting;

        const session = {
            id: crypto.randomBytes(16).toString('hex'), username: who.username, role: who.role, avatar, status: 0,
            color: colorFor(who.username), identityKind: who.identityKind, loginMode: mode,
            clientId: typeof body.clientId === 'string' ? body.clientId : '', permissions: permissionsFor(who.role),
            country: typeof body.networkCountry === 'string' ? body.networkCountry : '', since: Date.now(), room,
        };
        room.sessions.set(session.id, session);
        this.sessions.set(session.id, session);
        room.addEvent({ type: 'presence', user: userElement(session), action: 'joined' });
        this.manageApi.recordLogin(session);
        return reply(200, {
            ok: true, sessionId: session.id, roomKey: room.rkey, username: session.username, role: session.role,
            roomId: room.rid, avatar, color: session.color, loginMode: mode, identityKind: session.identityKind,
            permissions: { ...session.permissions },
        });
    }

    sessionOf(id) {
        return typeof id === 'string' ? this.sessions.get(id) : undefined;
    }

    // The 401 reply of an unknown or expired session; with "ended" when
    // moderation ended it.
    expired(id) {
        const ended = typeof id === 'string' ? this.endings.get(id) : undefined;
        return reply(401, { ok: false, error: 'room-session-expired', ...(ended ? { ended } : {}) });
    }

    state(query) {
        const session = this.sessionOf(query.get('sessionId'));
        if (!session) return this.expired(query.get('sessionId'));
        const room = session.room;
        const afterText = query.get('after');
        const after = afterText !== null && /^-?\d+$/.test(afterText) ? Number(afterText) : null;
        const nameOf = (id) => room.findUser(id)?.username || '';
        return reply(200, {
            ok: true,
            session: {
                id: session.id, username: session.username, role: session.role, color: session.color,
                avatar: session.avatar, identity: { kind: session.identityKind },
                permissions: { ...session.permissions },
            },
            room: { rid: room.rid, rkey: room.rkey, name: room.name, color: room.color, settings: room.settings() },
            users: room.users().map(userElement),
            voice: room.voice.state(MANAGER_ROLES.has(session.role), nameOf),
            ...this.gateApi.stateMembers(session),
            events: room.eventsFor(session.id, after),
            cursor: room.cursor,
        });
    }

    message(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        const room = session.room;
        const text = typeof body.text === 'string' ? body.text : '';
        if (!trimBlanks(text)) return fail(400, 'invalid-message');
        if (codePoints(text) > MAX_MESSAGE_CHARS) return fail(400, 'message-too-long');
        if (!session.permissions.sendText) return fail(403, 'text-sending-disabled');
        const toUserId = typeof body.toUserId === 'string' ? body.toUserId : '';
        if (toUserId) {
            if (!session.permissions.sendPrivate) return fail(403, 'private-messages-disabled');
            const recipient = room.findUser(toUserId);
            if (!recipient) return fail(404, 'recipient-not-in-room');
            if (recipient.privateState?.mode === 0) return fail(403, 'private-message-rejected');
        } else if (!session.permissions.sendPublic) {
            return fail(403, 'public-message-not-allowed');
        }
        const textColor = typeof body.textColor === 'string' && /^#[0-9A-Fa-f]{6}$/.test(body.textColor)
            ? body.textColor : '';
        const id = room.addEvent({
            type: 'message', from: userElement(session), private: !!toUserId, serverBroadcast: false,
            warning: false, popup: false, textBold: body.textBold === true, toUserId, text, textColor,
        }, toUserId ? [session.id, toUserId] : null);
        return reply(200, { ok: true, id });
    }

    typing(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        session.room.addEvent({
            type: 'typing', private: false, toUserId: '', fromUserId: session.id, typing: body.typing === true,
        });
        return reply(200, { ok: true });
    }

    // The own status code (0 to 7), the avatar or the mute of the room's
    // voices, which shows as "~" in the user's source flags.
    status(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        if ('avatar' in body) {
            if (!Number.isInteger(body.avatar) || body.avatar < 0 || body.avatar > MAX_AVATAR) {
                return reply(400, { ok: false, error: 'bad-status' });
            }
            session.avatar = body.avatar;
        }
        if ('status' in body) {
            if (!Number.isInteger(body.status) || body.status < 0 || body.status > 7) return reply(400, { ok: false, error: 'bad-status' });
            session.status = body.status;
        }
        if ('playbackMuted' in body) {
            if (typeof body.playbackMuted !== 'boolean') return reply(400, { ok: false, error: 'bad-status' });
            const flags = (session.sourceFlags || '').replace(/~/g, '');
            session.sourceFlags = body.playbackMuted ? flags + '~' : flags;
        }
        return reply(200, { ok: true });
    }

    // The open private tabs (user ids) and whether private lines are taken
    // (mode 2) or rejected (mode 0); kept on the session.
    privateState(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        const { mode, tabs } = body;
        if (mode !== 0 && mode !== 2) return fail(400, 'invalid-private-state');
        if (!Array.isArray(tabs) || tabs.length > MAX_PRIVATE_TABS || !tabs.every((t) => typeof t === 'string')) {
            return fail(400, 'invalid-private-state');
        }
        session.privateState = { mode, tabs: [...tabs] };
        return reply(200, { ok: true });
    }

    // The password of the registered name the session logged in under; the
    // new one holds until the next reset.
    changePassword(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        const registered = session.identityKind && session.identityKind !== 'member'
            ? demo.REGISTERED.find((r) => sameName(r.username, session.username)) : undefined;
        if (!registered) return fail(403, 'registered-account-required');
        if (!PASSWORD_FIELDS.every((f) => typeof body[f] === 'string')) return fail(400, 'invalid-password-fields');
        const account = this.accounts.get(registered.username.toLowerCase());
        if (account.misses >= MAX_PASSWORD_MISSES) return fail(429, 'too-many-password-attempts');
        if (!body.nameCode) return fail(400, 'name-code-required');
        if (body.currentPassword !== account.password) {
            account.misses += 1;
            return fail(403, 'invalid-current-password');
        }
        if (body.nameCode !== registered.nameCode) {
            account.misses += 1;
            return fail(403, 'invalid-name-code');
        }
        const units = body.newPassword.length;
        if (units < MIN_NEW_PASSWORD) return fail(400, 'new-password-too-short');
        if (units > MAX_PASSWORD) return fail(400, 'password-too-long');
        if (body.newPassword !== body.confirmPassword) return fail(400, 'password-confirmation-mismatch');
        account.password = body.newPassword;
        account.misses = 0;
        return reply(200, { ok: true });
    }

    leave(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        const room = session.room;
        this.removeSession(session);
        return reply(200, { ok: true });
    }

    // Takes a session out of its room; the others see it leave.
    removeSession(session) {
        const room = session.room;
        room.sessions.delete(session.id);
        this.sessions.delete(session.id);
        room.voice.remove(session.id);
        room.addEvent({ type: 'presence', user: userElement(session), action: 'left' });
    }

    clearText(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        if (!session.permissions.clearText) return fail(403, 'clear-text-not-allowed');
        session.room.addEvent({ type: 'clearText', actor: userElement(session) });
        return reply(200, { ok: true });
    }

    // A moderator's command on a user; the speaking-queue codes move the queue.
    userAction(body) {
        if (body.action === 'unban') return this.manageApi.unbanUser(body);
        const session = this.sessionOf(body.sessionId);
        if (!session) return this.expired(body.sessionId);
        if (this.moderationApi.handles(body)) return this.moderationApi.userAction(body);
        if (body.action !== 'originalCommand' || typeof body.commandPrefix !== 'string') {
            return fail(400, 'invalid-user-action');
        }
        const room = session.room;
        const userId = typeof body.userId === 'string' ? body.userId : '';
        if (!room.findUser(userId)) return fail(404, 'user-not-found');
        if (!MANAGER_ROLES.has(session.role)) return fail(403, 'user-action-not-allowed');
        if (!room.voice.command(body.commandPrefix, userId)) return fail(400, 'invalid-user-action');
        return reply(200, { ok: true });
    }

    // A raw picture upload: the session in its header, the bytes as the body.
    image(bytes, headers) {
        const id = headers[SESSION_HEADER];
        const session = this.sessionOf(id);
        if (!session) return this.expired(id);
        if (!session.permissions.sendPhoto) return fail(403, 'image-sending-disabled');
        const error = PictureStore.check(headers['content-type'], bytes);
        if (error) return fail(error === 'image-too-large' ? 413 : 415, error);
        const imagePath = this.pictures.add(headers['content-type'], bytes);
        session.room.addEvent({ type: 'image', from: userElement(session), imagePath });
        return reply(200, { ok: true, imagePath });
    }

    // A stored picture, only for a request that carries a live session.
    picture(pathname, headers) {
        const file = this.pictures.get(pathname);
        if (!file) return fail(404, 'not-found');
        const id = headers[SESSION_HEADER];
        if (!this.sessionOf(id)) return this.expired(id);
        return { status: 200, type: file.type, bytes: file.bytes };
    }

    // Test control: ends a session as if it had expired; `ended`
    // ({action, by, origin}) marks an end by moderation, `holdNameMs` keeps its
    // name taken that long. False for an unknown session or bad values.
    expire({ sessionId, ended, holdNameMs = 0 } = {}) {
        const session = this.sessionOf(sessionId);
        if (!session || !Number.isInteger(holdNameMs) || holdNameMs < 0) return false;
        if (ended !== undefined && (!ended || typeof ended !== 'object' || Array.isArray(ended))) return false;
        if (ended) this.endings.set(session.id, ended);
        if (holdNameMs > 0) session.room.heldNames.push({ username: session.username, until: Date.now() + holdNameMs });
        this.removeSession(session);
        return true;
    }

    // Test control: appends an event to a room as given ("at" added, user
    // members naming a room user by id filled in), for everyone or for the
    // user ids of `to` (one id or a list). False for a bad room or event.
    injectEvent({ roomKey, event, to } = {}) {
        const room = this.rooms.get(roomKey);
        if (!room || !event || typeof event !== 'object' || Array.isArray(event)) return false;
        const visibleTo = to === undefined ? null : [].concat(to);
        if (visibleTo && !visibleTo.every((id) => typeof id === 'string')) return false;
        const filled = { ...event };
        for (const member of USER_MEMBERS) if (member in filled) filled[member] = filledUser(room, filled[member]);
        const { id, ...rest } = filled;
        room.addEvent(rest, visibleTo);
        return true;
    }

    // Test control: sets members of a room's speaking queue (SpeakingQueue.set).
    setVoice({ roomKey, ...spec } = {}) {
        const room = this.rooms.get(roomKey);
        return !!room && room.voice.set(spec);
    }

    // Test control: {"configured": false} makes the voice token answer
    // "livekit-not-configured", as a service without a media server does.
    setVoiceService({ configured } = {}) {
        if (typeof configured !== 'boolean') return false;
        this.voiceApi.configured = configured;
        return true;
    }

    // Test control: changes a user (a session or a resident) found by `id`:
    // role, roleCode (null removes it), permissions (merged), photo, flags,
    // identityKind, nameStyle, mood, status and avatar.
    setUser({ id, role, roleCode, permissions, photo, flags, identityKind, nameStyle, mood, status, avatar } = {}) {
        let user = this.sessions.get(id);
        for (const room of this.rooms.values()) user = user || room.residents.find((u) => u.id === id);
        if (!user) return false;
        if (permissions !== undefined && (!permissions || typeof permissions !== 'object'
            || !Object.keys(permissions).every((k) => PERMISSION_NAMES.includes(k)))) return false;
        if (role !== undefined) user.role = String(role);
        if (roleCode === null) delete user.roleCode;
        else if (roleCode !== undefined) user.roleCode = roleCode;
        if (permissions) user.permissions = { ...user.permissions, ...permissions };
        if (photo !== undefined) user.photo = String(photo);
        if (flags !== undefined) user.sourceFlags = String(flags);
        if (identityKind !== undefined) user.identityKind = String(identityKind);
        if (mood !== undefined) user.mood = String(mood);
        for (const [key, value] of [['nameStyle', nameStyle], ['status', status], ['avatar', avatar]]) {
            if (value === undefined) continue;
            if (!Number.isInteger(value) || value < 0) return false;
            user[key] = value;
        }
        return true;
    }

    // Test control: changes a room's settings (title, roomLockMode,
    // whoCanTalk, whoCanStartPrivate, welcome), its name, its colour or the
    // number of its residents.
    setRoom({ roomKey, settings = {}, name, color, residents } = {}) {
        const room = this.rooms.get(roomKey);
        if (!room || typeof settings !== 'object') return false;
        if (residents !== undefined && (!Number.isInteger(residents) || residents < 0 || residents > MAX_RESIDENTS)) {
            return false;
        }
        const fields = {
            title: 'title', roomLockMode: 'lockMode', whoCanTalk: 'whoCanTalk',
            whoCanStartPrivate: 'whoCanStartPrivate', welcome: 'welcome',
        };
        for (const [key, field] of Object.entries(fields)) {
            if (settings[key] !== undefined) room[field] = String(settings[key]);
        }
        if (name !== undefined) room.name = String(name);
        if (color !== undefined) room.color = String(color);
        if (residents !== undefined) room.setResidents(residents);
        return true;
    }
}

module.exports = { RoomService };

'use strict';
// The room model of the dev service and the handlers of its REST API.

const crypto = require('crypto');
const demo = require('./demo');

const MAX_NAME_CHARS = 30;
const MIN_NAME_CHARS = 2;
const MAX_MESSAGE_CHARS = 300;
const MAX_AVATAR = 54;
const KEPT_EVENTS = 1000;
const HISTORY_EVENTS = 20;

const GUEST_PERMISSIONS = {
    sendText: true, sendPrivate: true, sendVoice: true, sendPublic: true,
    clearText: false, sendPhoto: false, manageRoom: false, sendCamera: true,
};
const MANAGER_ROLES = new Set(['root', 'master']);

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
        cameraPublishing: false,
        sourceFlags: '',
        profilePhotoUrl: '',
        nameStyle: 0,
        profileMood: user.mood || '',
        identity: { kind: user.identityKind },
        permissions: {
            sendText: user.permissions.sendText,
            sendVoice: user.permissions.sendVoice,
            sendPrivate: user.permissions.sendPrivate,
        },
    };
}

class Room {
    constructor(def, firstResident) {
        Object.assign(this, {
            rid: def.rid, rkey: def.rkey, name: def.name, nat: def.nat, category: def.category,
            featured: !!def.featured, loginMode: def.loginMode || 0, lockMode: def.lockMode || 'open',
            color: def.color, welcome: def.welcome || '',
        });
        // Join requests: pending replies before the masters decide, and their decision.
        this.gate = { pending: def.gatePending || 0, outcome: def.gateOutcome || 'accept' };
        this.residents = [];
        for (let i = 0; i < def.residents; i++) {
            const username = demo.RESIDENT_NAMES[(firstResident + i) % demo.RESIDENT_NAMES.length];
            const role = i < demo.RESIDENT_ROLES.length ? demo.RESIDENT_ROLES[i] : 'guest';
            this.residents.push({
                id: `r-${def.rid}-${i + 1}`, username, role, avatar: (def.rid + i * 7) % (MAX_AVATAR + 1),
                status: i % 4 === 3 ? 1 : 0, color: colorFor(username), identityKind: role === 'guest' ? '' : 'member',
                permissions: permissionsFor(role),
            });
        }
        this.sessions = new Map();
        this.events = [];
        this.cursor = 0;
    }

    users() {
        return [...this.residents, ...this.sessions.values()];
    }

    findUser(id) {
        return this.sessions.get(id) || this.residents.find((u) => u.id === id);
    }

    nameTaken(username) {
        return this.users().some((u) => sameName(u.username, username));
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
        return {
            title: this.name, roomLockMode: this.lockMode, whoCanTalk: 'all', whoCanStartPrivate: 'all',
            welcome: this.welcome,
        };
    }
}

class RoomService {
    constructor() {
        this.reset();
        this.routes = {
            'GET /api/v1/rooms': () => this.listRooms(),
            'GET /api/v1/room/login-info': (q) => this.loginInfo(q),
            'POST /api/v1/room/login': (q, b) => this.login(b),
            'POST /api/v1/room/gate/cancel': (q, b) => this.cancelGate(b),
            'GET /api/v1/room/state': (q) => this.state(q),
            'POST /api/v1/room/message': (q, b) => this.message(b),
            'POST /api/v1/room/typing': (q, b) => this.typing(b),
            'POST /api/v1/room/leave': (q, b) => this.leave(b),
        };
    }

    // Back to the demo rooms without any session.
    reset() {
        this.rooms = new Map();
        let firstResident = 0;
        for (const def of demo.ROOMS) {
            this.rooms.set(def.rkey, new Room(def, firstResident));
            firstResident += def.residents;
        }
        this.sessions = new Map();
        this.gateRequests = new Map();
    }

    // Makes logins to the room wait for `pending` "gate-pending" replies, then
    // accepts them ('accept') or refuses them with "gate-rejected" ('reject').
    // False when there is no such room or the values are bad.
    setGate(roomKey, pending, outcome = 'accept') {
        const room = this.rooms.get(roomKey);
        if (!room || !Number.isInteger(pending) || pending < 0 || !['accept', 'reject'].includes(outcome)) {
            return false;
        }
        room.gate = { pending, outcome };
        return true;
    }

    // The join request a login waits on: a "gate-pending" reply while it has
    // pending replies left, then null when accepted or the refusal.
    gateAnswer(room, body) {
        if (room.gate.pending === 0 && room.gate.outcome === 'accept') return null;
        const id = typeof body.gateRequestId === 'string' ? body.gateRequestId : '';
        let request = id ? this.gateRequests.get(id) : undefined;
        if (!request || request.roomKey !== room.rkey) {
            request = {
                id: crypto.randomBytes(8).toString('hex'), roomKey: room.rkey, left: room.gate.pending,
                clientId: typeof body.clientId === 'string' ? body.clientId : '', submits: 0,
            };
            this.gateRequests.set(request.id, request);
        }
        request.submits += 1;
        if (request.left > 0) {
            request.left -= 1;
            return reply(202, { ok: false, error: 'gate-pending', gateRequestId: request.id });
        }
        this.gateRequests.delete(request.id);
        return room.gate.outcome === 'reject' ? fail(403, 'gate-rejected') : null;
    }

    cancelGate(body) {
        const id = typeof body.gateRequestId === 'string' ? body.gateRequestId : '';
        if (!id) return fail(400, 'invalid-gate-request');
        const request = this.gateRequests.get(id);
        if (!request || request.roomKey !== body.roomKey) return fail(404, 'gate-request-not-found');
        this.gateRequests.delete(id);
        return reply(200, { ok: true, gateRequestId: id });
    }

    // Answers one API request; query is a URLSearchParams, body the raw text.
    // Returns {status, json}, or null when no route has this method and path.
    handle(method, pathname, query, body) {
        const route = this.routes[`${method} ${pathname}`];
        if (!route) return null;
        let parsed = {};
        if (method === 'POST') {
            try {
                parsed = JSON.parse(body);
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
            if (!member || member.password !== body.password) {
                return { refused: fail(403, 'invalid-member-credentials') };
            }
            return { role: member.role, identityKind: 'member', username: member.username };
        }
        if (mode === 2) {
            if (!registered || registered.password !== body.password2) {
                return { refused: fail(403, 'invalid-name-credentials') };
            }
            return { role: 'guest', identityKind: 'registered', username: registered.username };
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
        const waiting = this.gateAnswer(room, body);
        if (waiting) return waiting;

        const session = {
            id: crypto.randomBytes(16).toString('hex'), username: who.username, role: who.role, avatar, status: 0,
            color: colorFor(who.username), identityKind: who.identityKind, loginMode: mode,
            clientId: typeof body.clientId === 'string' ? body.clientId : '', permissions: permissionsFor(who.role),
            room,
        };
        room.sessions.set(session.id, session);
        this.sessions.set(session.id, session);
        room.addEvent({ type: 'presence', user: userElement(session), action: 'joined' });
        return reply(200, {
            ok: true, sessionId: session.id, roomKey: room.rkey, username: session.username, role: session.role,
            roomId: room.rid, avatar, color: session.color, loginMode: mode, identityKind: session.identityKind,
            permissions: { ...session.permissions },
        });
    }

    sessionOf(id) {
        return typeof id === 'string' ? this.sessions.get(id) : undefined;
    }

    state(query) {
        const session = this.sessionOf(query.get('sessionId'));
        if (!session) return fail(401, 'room-session-expired');
        const room = session.room;
        const afterText = query.get('after');
        const after = afterText !== null && /^-?\d+$/.test(afterText) ? Number(afterText) : null;
        return reply(200, {
            ok: true,
            session: {
                id: session.id, username: session.username, role: session.role, color: session.color,
                avatar: session.avatar, identity: { kind: session.identityKind },
                permissions: { ...session.permissions },
            },
            room: { rid: room.rid, rkey: room.rkey, name: room.name, color: room.color, settings: room.settings() },
            users: room.users().map(userElement),
            voice: {
                open: true, holderId: '', holderName: '', unlimited: false, remainingSeconds: 0,
                canManage: MANAGER_ROLES.has(session.role), available: true, transition: false, queue: [], duplex: [],
            },
            gateRequests: [],
            events: room.eventsFor(session.id, after),
            cursor: room.cursor,
        });
    }

    message(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return fail(401, 'room-session-expired');
        const room = session.room;
        const text = typeof body.text === 'string' ? body.text : '';
        if (!trimBlanks(text)) return fail(400, 'invalid-message');
        if (codePoints(text) > MAX_MESSAGE_CHARS) return fail(400, 'message-too-long');
        if (!session.permissions.sendText) return fail(403, 'text-sending-disabled');
        const toUserId = typeof body.toUserId === 'string' ? body.toUserId : '';
        if (toUserId) {
            if (!session.permissions.sendPrivate) return fail(403, 'private-messages-disabled');
            if (!room.findUser(toUserId)) return fail(404, 'recipient-not-in-room');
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
        if (!session) return fail(401, 'room-session-expired');
        session.room.addEvent({
            type: 'typing', private: false, toUserId: '', fromUserId: session.id, typing: body.typing === true,
        });
        return reply(200, { ok: true });
    }

    leave(body) {
        const session = this.sessionOf(body.sessionId);
        if (!session) return fail(401, 'room-session-expired');
        const room = session.room;
        room.sessions.delete(session.id);
        this.sessions.delete(session.id);
        room.addEvent({ type: 'presence', user: userElement(session), action: 'left' });
        return reply(200, { ok: true });
    }
}

module.exports = { RoomService };

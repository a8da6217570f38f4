'use strict';
// Moderators acting on users: kick, ban, mute and unmute, the warning, the
// user information and the broadcast. Each action is announced to the room as
// a "moderation" event (the warning only to its target); a kick or a ban ends
// the target's session, a mute takes the chosen rights away until its end.

// Role ranks: a moderator acts only on a user of a lower rank.
const RANKS = { root: 6, master: 4, superadmin: 3, admin: 2, moderator: 2, member: 1 };
const MODERATOR_RANK = 2;
// Minutes of the duration choices 1 to 8; null is for ever.
const DURATION_MINUTES = [15, 60, 360, 1440, 10080, 43200, 525600, null];
const MUTE = /^SILENT([TPVW-]{4})$/;
// The session permission each mute kind takes away.
const KIND_PERMISSIONS = { T: ['sendText'], P: ['sendPrivate'], V: ['sendVoice'], W: ['sendCamera'] };
const MAX_TEXT_CHARS = 300;
const NETWORK_ID_CHARS = 8;

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function rankOf(role) {
    return RANKS[role] || 0;
}

function trimBlanks(text) {
    return text.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
}

// An ISO time without milliseconds' noise, as the events carry times.
function iso(ms) {
    return new Date(ms).toISOString();
}

class ModerationApi {
    // rooms: the RoomService; userElement(user): a user as events carry it;
    // now(): the clock in milliseconds (tests may replace it).
    constructor(rooms, userElement, now = () => Date.now()) {
        this.rooms = rooms;
        this.userElement = userElement;
        this.now = now;
        this.handlers = {
            KICK: (a, t) => this.kick(a, t),
            BANID: (a, t, b) => this.ban(a, t, b.commandOptionId),
            RBNID: (a, t) => this.ban(a, t, DURATION_MINUTES.length),
            UNST: (a, t) => this.unmute(a, t, false),
            GUIF: (a, t) => this.userInfo(a, t),
        };
    }

    routes() {
        return { 'POST /api/v1/room/broadcast': (q, b) => this.broadcast(b) };
    }

    // True for the bodies of /room/user/action that this API carries out.
    handles(body) {
        if (body.action === 'warn') return true;
        const code = typeof body.commandPrefix === 'string' ? body.commandPrefix : '';
        return body.action === 'originalCommand' && (code in this.handlers || MUTE.test(code));
    }

    userAction(body) {
        const actor = this.rooms.sessionOf(body.sessionId);
        if (!actor) return this.rooms.expired(body.sessionId);
        const target = actor.room.findUser(typeof body.userId === 'string' ? body.userId : '');
        if (!target) return fail(404, 'user-not-found');
        if (body.action === 'warn') return this.warn(actor, target, body.text);
        const code = body.commandPrefix;
        const needsRank = code !== 'GUIF';
        if (rankOf(actor.role) < MODERATOR_RANK || (needsRank && !this.outranks(actor, target))) {
            return fail(403, 'user-action-not-allowed');
        }
        const mute = MUTE.exec(code);
        if (mute) return this.mute(actor, target, mute[1], body.commandOptionId);
        return this.handlers[code](actor, target, body);
    }

    // Not oneself, not root, not a user named "master", and a lower rank.
    outranks(actor, target) {
        return target.id !== actor.id && target.role !== 'root' && target.username.toLowerCase() !== 'master'
            && rankOf(target.role) < rankOf(actor.role);
    }

    announce(actor, target, action, extra = {}, visibleTo = null) {
        actor.room.addEvent({
            type: 'moderation', action, actor: this.userElement(actor), user: this.userElement(target), ...extra,
        }, visibleTo);
    }

    // A live session of the room, or undefined for a resident.
    liveSession(target) {
        return this.rooms.sessionOf(target.id);
    }

    kick(actor, target) {
        this.announce(actor, target, 'kick');
        this.end(actor, target, 'kick');
        return reply(200, { ok: true });
    }

    end(actor, target, action) {
        const session = this.liveSession(target);
        if (!session) return;
        this.rooms.endings.set(session.id, { action, by: actor.username, origin: 'moderator' });
        this.rooms.removeSession(session);
    }

    // Bans the user name and, when known, the device; `choice` 1 to 8.
    ban(actor, target, choice) {
        const minutes = this.duration(choice);
        if (minutes === undefined) return fail(400, 'invalid-user-action');
        const at = this.now();
        const until = minutes === null ? '' : iso(at + minutes * 60000);
        const record = ModerationApi.banRecord(actor.room);
        record.bannedUsers = record.bannedUsers.filter((u) => u.username !== target.username);
        record.bannedUsers.push({ username: target.username, by: actor.username, at: iso(at), until, minutes });
        const clientId = target.clientId || '';
        if (clientId && !record.bannedClients.includes(clientId)) {
            record.bannedClients.push(clientId);
            record.bannedRecords.push({ kind: 'pc', value: clientId, username: target.username, at: iso(at) });
        }
        this.announce(actor, target, 'ban', { until });
        this.end(actor, target, 'ban');
        return reply(200, { ok: true });
    }

    // The minutes of a duration choice (null: for ever); undefined when the
    // choice is not 1 to 8.
    duration(choice) {
        if (!Number.isInteger(choice) || choice < 1 || choice > DURATION_MINUTES.length) return undefined;
        return DURATION_MINUTES[choice - 1];
    }

    // The room's ban lists (the administration record's, made when missing).
    static banRecord(room) {
        if (!room.admin) room.admin = {};
        for (const name of ['bannedUsers', 'bannedClients', 'bannedIps', 'bannedRecords']) {
            if (!Array.isArray(room.admin[name])) room.admin[name] = [];
        }
        return room.admin;
    }

    // The error code of a login that a ban refuses, or ''. Ended bans are
    // dropped on the way.
    loginRefusal(room, username, clientId) {
        const record = ModerationApi.banRecord(room);
        const now = this.now();
        const ended = (r) => !!r.until && Date.parse(r.until) <= now;
        record.bannedUsers = record.bannedUsers.filter((u) => !ended(u));
        const endedClients = record.bannedRecords.filter((r) => r.kind === 'pc' && ended(r)).map((r) => r.value);
        record.bannedRecords = record.bannedRecords.filter((r) => !ended(r));
        record.bannedClients = record.bannedClients.filter((c) => !endedClients.includes(c));
        if (record.bannedUsers.some((u) => u.username.toLowerCase() === username.toLowerCase())) {
            return 'user-banned-from-room';
        }
        if (typeof clientId === 'string' && clientId && record.bannedClients.includes(clientId)) {
            return 'client-banned-from-room';
        }
        return '';
    }

    mute(actor, target, letters, choice) {
        const minutes = this.duration(choice);
        if (minutes === undefined) return fail(400, 'invalid-user-action');
        const kinds = letters.replace(/-/g, '');
        if (!kinds) return fail(400, 'invalid-user-action');
        const at = this.now();
        const until = minutes === null ? '' : iso(at + minutes * 60000);
        for (const kind of kinds) for (const name of KIND_PERMISSIONS[kind]) target.permissions[name] = false;
        clearTimeout(target.muteTimer);
        if (minutes !== null) {
            target.muteTimer = setTimeout(() => this.unmute(actor, target, true), minutes * 60000);
            target.muteTimer.unref?.();
        }
        target.mute = { kinds, until, at: iso(at), by: actor.username };
        this.announce(actor, target, 'mute', { kinds, until, at: iso(at) });
        return reply(200, { ok: true });
    }

    // Gives the rights back; `auto` when the mute's time ran out.
    unmute(actor, target, auto) {
        clearTimeout(target.muteTimer);
        delete target.muteTimer;
        const kinds = target.mute ? target.mute.kinds : '';
        for (const kind of 'TPVW') for (const name of KIND_PERMISSIONS[kind]) target.permissions[name] = true;
        delete target.mute;
        if (actor.room.findUser(target.id)) {
            this.announce(actor, target, 'unmute', { kinds, auto, at: iso(this.now()) });
        }
        return reply(200, { ok: true });
    }

    userInfo(actor, target) {
        const session = this.liveSession(target);
        const seconds = session && session.since ? Math.max(0, Math.floor((this.now() - session.since) / 1000)) : 0;
        const networkId = (target.clientId || '').slice(0, NETWORK_ID_CHARS).toUpperCase();
        return reply(200, {
            ok: true,
            userInfo: {
                username: target.username, networkId, country: target.country || '', durationSeconds: seconds,
                id: (target.id || '').slice(0, 4).toUpperCase(),
            },
        });
    }

    // A written warning, seen by its target only.
    warn(actor, target, text) {
        if (rankOf(actor.role) < MODERATOR_RANK) return fail(403, 'warning-not-allowed');
        const clean = trimBlanks(typeof text === 'string' ? text : '');
        if (!clean || Array.from(clean).length > MAX_TEXT_CHARS) return fail(400, 'invalid-user-action');
        this.announce(actor, target, 'warn', { text: clean }, [target.id]);
        return reply(200, { ok: true });
    }

    // A server message to the room, or to its administrators only.
    broadcast(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        if (rankOf(session.role) < MODERATOR_RANK) return fail(403, 'broadcast-not-allowed');
        const text = trimBlanks(typeof body.text === 'string' ? body.text : '');
        if (!text || Array.from(text).length > MAX_TEXT_CHARS) return fail(400, 'invalid-broadcast');
        const room = session.room;
        const visibleTo = body.onlyAdmins === true
            ? room.users().filter((u) => rankOf(u.role) >= MODERATOR_RANK).map((u) => u.id) : null;
        room.addEvent({
            type: 'message', from: this.userElement(session), private: false, serverBroadcast: true,
            popup: body.popup === true, warning: false, toUserId: '', text,
        }, visibleTo);
        return reply(200, { ok: true });
    }
}

module.exports = { ModerationApi, DURATION_MINUTES };

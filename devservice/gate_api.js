'use strict';
// Join requests. A login to a room whose lock mode is "gate" waits as a join
// request ("gate-pending" with its id) unless it is a master's or root's; the
// room's masters see the waiting requests in their state replies and decide
// each one with POST /room/gate/respond; the waiting login's next resubmit
// with its id is then admitted, refused or banned. A test may script the wait
// instead (/__test/gate: so many pending replies, then accept or reject),
// which takes precedence over the lock mode.

const crypto = require('crypto');
const { ModerationApi } = require('./moderation_api');

const MANAGER_ROLES = new Set(['root', 'master']);
const DECISIONS = ['accept', 'reject', 'ban-device', 'ban-ip'];
// Every login of the dev service comes over loopback.
const LOOPBACK_IP = '127.0.0.1';
const DISPLAY_ID_CHARS = 8;

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function text(value) {
    return typeof value === 'string' ? value : '';
}

// "127.0.0.1" shown as "127.0.x.x".
function maskIp(ip) {
    const parts = ip.split('.');
    return parts.length === 4 ? `${parts[0]}.${parts[1]}.x.x` : ip;
}

class GateApi {
    // rooms: the RoomService; now(): the clock in milliseconds.
    constructor(rooms, now = () => Date.now()) {
        this.rooms = rooms;
        this.now = now;
        this.reset();
    }

    routes() {
        return {
            'POST /api/v1/room/gate/cancel': (q, b) => this.cancel(b),
            'POST /api/v1/room/gate/respond': (q, b) => this.respond(b),
        };
    }

    reset() {
        // id -> {id, roomKey, left (scripted replies still pending), decision,
        // minutes, and the members of a listed request}.
        this.requests = new Map();
    }

    static isManager(role) {
        return MANAGER_ROLES.has(role);
    }

    // Makes logins to the room wait for `pending` "gate-pending" replies, then
    // accepts them ('accept') or refuses them with "gate-rejected" ('reject').
    // False when there is no such room or the values are bad.
    setGate(roomKey, pending, outcome = 'accept') {
        const room = this.rooms.rooms.get(roomKey);
        if (!room || !Number.isInteger(pending) || pending < 0 || !['accept', 'reject'].includes(outcome)) {
            return false;
        }
        room.gate = { pending, outcome };
        return true;
    }

    static scripted(room) {
        return room.gate.pending > 0 || room.gate.outcome !== 'accept';
    }

    // The answer to a login that passed the name, credential and ban checks:
    // null to let it in, else the "gate-pending" reply or the refusal.
    answer(room, body, role) {
        const scripted = GateApi.scripted(room);
        if (!scripted && (room.lockMode !== 'gate' || GateApi.isManager(role))) return null;
        const id = text(body.gateRequestId);
        let request = id ? this.requests.get(id) : undefined;
        if (!request || request.roomKey !== room.rkey) request = this.add(room, body, scripted);
        if (request.decision) {
            this.requests.delete(request.id);
            return GateApi.outcome(request.decision);
        }
        if (request.left > 0 || !scripted) {
            if (request.left > 0) request.left -= 1;
            return reply(202, { ok: false, error: 'gate-pending', gateRequestId: request.id });
        }
        this.requests.delete(request.id);
        return room.gate.outcome === 'reject' ? fail(403, 'gate-rejected') : null;
    }

    // A banned login's request goes: the ban has answered it.
    forget(room, body) {
        const request = this.requests.get(text(body.gateRequestId));
        if (request && request.roomKey === room.rkey) this.requests.delete(request.id);
    }

    add(room, body, scripted) {
        const clientId = text(body.clientId);
        const country = text(body.networkCountry);
        const request = {
            id: crypto.randomBytes(8).toString('hex'), roomKey: room.rkey, left: scripted ? room.gate.pending : 0,
            decision: '', minutes: 0, username: text(body.username).trim(), country, location: '',
            ip: LOOPBACK_IP, ipDisplay: maskIp(LOOPBACK_IP), clientId,
            displayId: clientId.slice(0, DISPLAY_ID_CHARS).toUpperCase(),
            avatar: Number.isInteger(body.avatar) ? body.avatar : 0, hasDeviceId: clientId !== '',
        };
        this.requests.set(request.id, request);
        return request;
    }

    static outcome(decision) {
        if (decision === 'accept') return null;
        if (decision === 'ban-device') return fail(403, 'client-banned-from-room');
        if (decision === 'ban-ip') return fail(403, 'ip-banned-from-room');
        return fail(403, 'gate-rejected');
    }

    cancel(body) {
        const id = text(body.gateRequestId);
        if (!id) return fail(400, 'invalid-gate-request');
        const request = this.requests.get(id);
        if (!request || request.roomKey !== body.roomKey) return fail(404, 'gate-request-not-found');
        this.requests.delete(id);
        return reply(200, { ok: true, gateRequestId: id });
    }

    // The requests of the room still waiting for a decision, as state
    // replies list them.
    pending(room) {
        return [...this.requests.values()].filter((r) => r.roomKey === room.rkey && !r.decision).map((r) => ({
            id: r.id, username: r.username, country: r.country, location: r.location, ip: r.ip,
            ipDisplay: r.ipDisplay, displayId: r.displayId, avatar: r.avatar, hasDeviceId: r.hasDeviceId,
        }));
    }

    // Every request of the room with its decision, for the test store.
    ofRoom(room) {
        return [...this.requests.values()].filter((r) => r.roomKey === room.rkey).map((r) => ({ ...r }));
    }

    // The members a state reply carries for the session: the requests and
    // what a master may do with them, only for masters and root.
    stateMembers(session) {
        if (!GateApi.isManager(session.role)) return { gateRequests: [] };
        return {
            gateCapabilities: { canBanDevice: true, canBanIp: true },
            gateRequests: this.pending(session.room),
        };
    }

    respond(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        if (!GateApi.isManager(session.role)) return fail(403, 'gate-not-allowed');
        const request = this.requests.get(text(body.requestId));
        if (!request || request.roomKey !== session.room.rkey || request.decision) {
            return fail(404, 'gate-request-not-found');
        }
        const decision = text(body.decision);
        const minutes = body.durationMinutes === undefined ? 0 : body.durationMinutes;
        if (!DECISIONS.includes(decision) || !Number.isInteger(minutes) || minutes < 0) {
            return fail(400, 'invalid-gate-decision');
        }
        if (decision === 'ban-device' && !request.hasDeviceId) return fail(400, 'invalid-gate-decision');
        if (decision.startsWith('ban-')) this.ban(session, request, decision === 'ban-ip' ? 'ip' : 'pc', minutes);
        request.decision = decision;
        request.minutes = minutes;
        return reply(200, { ok: true, requestId: request.id, decision });
    }

    // A device or address ban of the requester for `minutes` (0: for ever),
    // kept in the room's ban lists.
    ban(session, request, kind, minutes) {
        const record = ModerationApi.banRecord(session.room);
        const value = kind === 'ip' ? request.ip : request.clientId;
        const plain = kind === 'ip' ? record.bannedIps : record.bannedClients;
        if (!plain.includes(value)) plain.push(value);
        const at = this.now();
        record.bannedRecords.push({
            kind, value, username: request.username, by: session.username, at: new Date(at).toISOString(),
            until: minutes === 0 ? '' : new Date(at + minutes * 60000).toISOString(), minutes,
        });
    }
}

module.exports = { GateApi };

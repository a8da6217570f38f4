'use strict';
// The room's votes: an administrator's question or result goes to the whole
// room as a "vote" event; an answer goes to the asker of the open question
// only. A result ends the question; a new question replaces it.

const ASKER_ROLES = new Set(['admin', 'superadmin', 'master', 'root']);
const ANSWER = /^VTRT[ABC]$/;
const SEPARATOR = '^;';

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

class VoteApi {
    // rooms: the RoomService; userElement(session): a user as events carry it.
    constructor(rooms, userElement) {
        this.rooms = rooms;
        this.userElement = userElement;
    }

    routes() {
        return { 'POST /api/v1/room/vote': (q, b) => this.vote(b) };
    }

    vote(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        const packet = typeof body.packet === 'string' ? body.packet : '';
        const toUserId = typeof body.toUserId === 'string' ? body.toUserId : '';
        return toUserId ? this.answer(session, packet, toUserId) : this.toRoom(session, packet);
    }

    // A question (five fields after "VTMG") or a result (eight).
    toRoom(session, packet) {
        const fields = packet.startsWith('VTMG') ? packet.slice(4).split(SEPARATOR).length : 0;
        if (fields !== 5 && fields !== 8) return fail(400, 'invalid-vote');
        if (!ASKER_ROLES.has(session.role)) return fail(403, 'vote-not-allowed');
        const room = session.room;
        if (fields === 5) {
            room.vote = { askerId: session.id, question: packet, open: true };
        } else if (room.vote?.askerId === session.id) {
            room.vote.open = false;
        }
        room.addEvent({ type: 'vote', from: this.userElement(session), text: packet, toUserId: '', private: false });
        return reply(200, { ok: true });
    }

    answer(session, packet, toUserId) {
        if (!ANSWER.test(packet)) return fail(400, 'invalid-vote');
        const room = session.room;
        if (!room.vote?.open) return fail(409, 'vote-not-active');
        if (room.vote.askerId !== toUserId) return fail(409, 'vote-question-mismatch');
        room.addEvent({ type: 'vote', from: this.userElement(session), text: packet, toUserId, private: true },
            [toUserId]);
        return reply(200, { ok: true });
    }
}

module.exports = { VoteApi };

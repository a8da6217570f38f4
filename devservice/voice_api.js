'use strict';
// The voice endpoints of the room API: the media server's address and access
// token (whose identity is the session id and whose room is the room key),
// the floor request and its release. The floor decides who may publish on
// the media server: its holder and the duplex talkers.

const NOT_CONFIGURED = 'livekit-not-configured';
const TALKING_ROLES = {
    members: new Set(['member', 'admin', 'superadmin', 'master', 'root']),
    admins: new Set(['admin', 'superadmin', 'master', 'root']),
};

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

class VoiceApi {
    // rooms: the RoomService; media(): the media double (loaded on this first
    // use), or null without one; loadedMedia(): the double only once loaded.
    constructor(rooms, media, loadedMedia) {
        this.rooms = rooms;
        this.media = media;
        this.loadedMedia = loadedMedia;
        this.configured = true;
    }

    routes() {
        return {
            'POST /api/v1/room/voice/token': (q, b) => this.token(b),
            'POST /api/v1/room/voice/request': (q, b) => this.request(b),
            'POST /api/v1/room/voice/release': (q, b) => this.release(b),
        };
    }

    token(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        if (body.roomKey !== session.room.rkey) return fail(400, 'invalid-room-key');
        const media = this.configured ? this.media() : null;
        if (!media) return fail(503, NOT_CONFIGURED);
        const { url, token } = media.issue({
            identity: session.id, room: session.room.rkey, canPublish: session.room.voice.holds(session.id),
            name: session.username,
        });
        return reply(200, { ok: true, url, token });
    }

    request(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        const room = session.room;
        if (!room.voice.open) return fail(403, 'microphone-closed');
        const roles = TALKING_ROLES[room.whoCanTalk];
        if (!session.permissions.sendVoice || room.whoCanTalk === 'none' || (roles && !roles.has(session.role))) {
            return fail(403, 'voice-not-allowed');
        }
        return reply(200, { ok: true, queued: room.voice.request(session.id) === 'queued' });
    }

    release(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        session.room.voice.release(session.id);
        return reply(200, { ok: true });
    }

    // Tells the media server who of the room may publish now.
    syncPublish(room) {
        const media = this.loadedMedia();
        if (!media) return;
        for (const id of room.sessions.keys()) media.setPublish(id, room.voice.holds(id));
    }

    // The publish permission of a media identity that is a session of a room;
    // undefined for any other identity.
    publishOf(identity) {
        const session = this.rooms.sessionOf(identity);
        return session ? session.room.voice.holds(identity) : undefined;
    }
}

module.exports = { VoiceApi, NOT_CONFIGURED };

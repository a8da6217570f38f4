'use strict';
// The camera endpoints of the room API: the media token of a user's camera
// (identity: the session id followed by ":camera"), the camera going live,
// pausing and stopping, its watchers, and the view requests between users
// with their "cameraRequest" and "cameraRequestResult" events.

const crypto = require('crypto');

const CAMERA_SUFFIX = ':camera';
const MAX_SNAPSHOT_CHARS = 340000;
const ANSWERS = { accept: 'accepted', reject: 'rejected', ignore: null };
// The second character of a user's source flags: the camera's state.
const CAMERA_FLAG = { off: '0', live: '1', paused: '2' };

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function text(value) {
    return typeof value === 'string' ? value : '';
}

// The source flags with their camera character set; the "~" of a muted
// user's flags stays at the end.
function withCameraFlag(flags, flag) {
    const muted = flags.includes('~');
    const chars = Array.from(flags.replace(/~/g, '').padEnd(2, '0'));
    chars[1] = flag;
    return chars.join('') + (muted ? '~' : '');
}

// The camera side of one session, kept on the session itself: its watchers
// (user id -> the id of the request they were let in by) and the requests
// waiting for its answer (request id -> {id, fromUserId}).
function cameraOf(session) {
    if (!session.camera) {
        session.camera = { watchers: new Map(), requests: new Map() };
    }
    return session.camera;
}

// True when a JPEG's bytes are given as standard Base64 of at most the
// limit's characters.
function isSnapshot(base64) {
    if (!base64 || base64.length > MAX_SNAPSHOT_CHARS || base64.length % 4 !== 0) return false;
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(base64)) return false;
    const bytes = Buffer.from(base64, 'base64');
    return bytes.length > 2 && bytes[0] === 0xFF && bytes[1] === 0xD8;
}

class VideoApi {
    // rooms: the RoomService; media(): the media double (loaded on this first
    // use), or null without one; configured(): false when the media service
    // is switched off by the test control; userElement(user): a user as the
    // events carry it.
    constructor({ rooms, media, configured, userElement }) {
        this.rooms = rooms;
        this.media = media;
        this.configured = configured;
        this.userElement = userElement;
    }

    routes() {
        const session = (handler) => (q, b) => {
            const id = b.sessionId ?? q.get('sessionId');
            const s = this.rooms.sessionOf(id);
            return s ? handler(s, b) : this.rooms.expired(id);
        };
        return {
            'POST /api/v1/room/video/token': session((s) => this.token(s)),
            'POST /api/v1/room/video/ready': session((s) => this.ready(s)),
            'POST /api/v1/room/video/stop': session((s, b) => this.stop(s, b)),
            'GET /api/v1/room/video/state': session((s) => this.state(s)),
            'POST /api/v1/room/camera/request': session((s, b) => this.request(s, b)),
            'POST /api/v1/room/camera/respond': session((s, b) => this.respond(s, b)),
            'POST /api/v1/room/camera/view-close': session((s, b) => this.viewClose(s, b)),
            'POST /api/v1/room/camera/watcher-remove': session((s, b) => this.watcherRemove(s, b)),
            'POST /api/v1/room/camera/report': session((s, b) => this.report(s, b)),
        };
    }

    token(session) {
        if (!session.permissions.sendCamera) return fail(403, 'camera-start-not-allowed');
        const media = this.configured() ? this.media() : null;
        if (!media) return fail(503, 'livekit-not-configured');
        const { url, token } = media.issue({
            identity: session.id + CAMERA_SUFFIX, room: session.room.rkey, canPublish: true, name: session.username,
        });
        return reply(200, { ok: true, url, token });
    }

    ready(session) {
        if (!session.permissions.sendCamera) return fail(403, 'camera-start-not-allowed');
        this.setPublishing(session, CAMERA_FLAG.live);
        return reply(200, { ok: true });
    }

    // Stopping or pausing ends every watch and every waiting request with
    // "closed".
    stop(session, body) {
        if (body.paused !== undefined && typeof body.paused !== 'boolean') return fail(400, 'bad-request');
        const camera = cameraOf(session);
        for (const [userId, requestId] of camera.watchers) this.tell(session, userId, 'closed', requestId);
        for (const request of camera.requests.values()) this.tell(session, request.fromUserId, 'closed', request.id);
        camera.watchers.clear();
        camera.requests.clear();
        this.setPublishing(session, body.paused === true ? CAMERA_FLAG.paused : CAMERA_FLAG.off);
        return reply(200, { ok: true });
    }

    state(session) {
        const camera = cameraOf(session);
        const watchers = [];
        for (const userId of camera.watchers.keys()) {
            const user = session.room.findUser(userId);
            if (user) watchers.push({ userId, username: user.username, avatar: user.avatar });
        }
        return reply(200, {
            ok: true, publishing: !!session.cameraPublishing,
            paused: (session.sourceFlags || '').replace(/~/g, '')[1] === CAMERA_FLAG.paused, watchers,
        });
    }

    request(session, body) {
        const targetUserId = text(body.targetUserId);
        if (!targetUserId || targetUserId === session.id) return fail(400, 'invalid-camera-target');
        const target = session.room.sessions.get(targetUserId);
        if (!target) return fail(404, 'user-not-found');
        const request = { id: crypto.randomBytes(8).toString('hex'), fromUserId: session.id };
        cameraOf(target).requests.set(request.id, request);
        session.room.addEvent({
            type: 'cameraRequest', action: 'requested', requestId: request.id, fromUserId: session.id,
            toUserId: target.id, from: this.userElement(session),
        }, [target.id]);
        return reply(200, {
            ok: true, request: { requestId: request.id, targetUserId, status: 'pending' },
        });
    }

    respond(session, body) {
        const action = text(body.action);
        if (!(action in ANSWERS)) return fail(400, 'invalid-camera-action');
        const camera = cameraOf(session);
        const request = camera.requests.get(text(body.requestId));
        if (!request) return fail(404, 'camera-request-not-found');
        camera.requests.delete(request.id);
        if (!session.room.sessions.has(request.fromUserId)) return reply(200, { ok: true });
        if (action === 'accept') camera.watchers.set(request.fromUserId, request.id);
        if (ANSWERS[action]) this.tell(session, request.fromUserId, ANSWERS[action], request.id);
        return reply(200, { ok: true });
    }

    // A viewer stops watching a camera; its waiting requests go too.
    viewClose(session, body) {
        const target = session.room.sessions.get(text(body.targetUserId));
        if (target) {
            const camera = cameraOf(target);
            camera.watchers.delete(session.id);
            for (const [id, request] of camera.requests) if (request.fromUserId === session.id) camera.requests.delete(id);
        }
        return reply(200, { ok: true });
    }

    // The publisher sends one watcher away; a user who no longer watches
    // changes nothing.
    watcherRemove(session, body) {
        const userId = text(body.userId);
        if (!userId) return fail(400, 'invalid-user-id');
        const camera = cameraOf(session);
        const requestId = camera.watchers.get(userId);
        if (requestId === undefined) return reply(200, { ok: true });
        camera.watchers.delete(userId);
        this.tell(session, userId, 'closed', requestId);
        return reply(200, { ok: true });
    }

    report(session, body) {
        const targetUserId = text(body.targetUserId);
        if (!session.room.findUser(targetUserId)) return fail(404, 'user-not-found');
        const snapshot = text(body.snapshotBase64);
        if (!isSnapshot(snapshot)) return fail(400, 'invalid-camera-snapshot');
        return reply(200, { ok: true });
    }

    // A "cameraRequestResult" from the camera's owner to one user.
    tell(owner, toUserId, action, requestId) {
        owner.room.addEvent({
            type: 'cameraRequestResult', action, requestId, fromUserId: owner.id, toUserId,
        }, [toUserId]);
    }

    setPublishing(session, flag) {
        session.cameraPublishing = flag === CAMERA_FLAG.live;
        session.sourceFlags = withCameraFlag(session.sourceFlags || '', flag);
    }
}

module.exports = { VideoApi, withCameraFlag, CAMERA_SUFFIX };

'use strict';
// Users' profiles and photo albums: the profile a user shows (counting its
// views), the album with its pictures served at their media addresses, the
// comments of a photo, deleting a photo, setting one as the profile photo,
// and reports on users and photos. Everything is kept per person, by user
// name, until the next reset; /__test/store lists it as "people".

const crypto = require('crypto');

const MEDIA_PREFIX = '/media/album/';
const MAX_COMMENT_BYTES = 4000;
const REPORT_TYPES = new Set(['user', 'photo']);
const PROFILE_FIELDS = ['realName', 'gender', 'birthdate', 'birthPlace', 'livesIn', 'relationship', 'work',
    'mood', 'aboutMe'];
const SOCIAL_COUNT = 5;
// What the owner edits (kept in the owner's own record).
const EDITED = [...PROFILE_FIELDS, 'style', 'social'];

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function isObject(value) {
    return !!value && typeof value === 'object' && !Array.isArray(value);
}

function text(value) {
    return typeof value === 'string' ? value : '';
}

function trimBlanks(value) {
    return value.replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
}

// Width and height of a JPEG (its first start-of-frame marker) or a PNG (its
// header chunk); null for other bytes.
function pictureSize(bytes) {
    if (bytes.length > 24 && bytes.readUInt32BE(0) === 0x89504e47) {
        return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
    }
    if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
    let at = 2;
    while (at + 9 < bytes.length) {
        if (bytes[at] !== 0xff) return null;
        const marker = bytes[at + 1];
        const length = bytes.readUInt16BE(at + 2);
        const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
        if (frame) return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5) };
        at += 2 + length;
    }
    return null;
}

function contentTypeOf(bytes) {
    if (bytes.length > 8 && bytes[0] === 0x89 && bytes.toString('latin1', 1, 4) === 'PNG') return 'image/png';
    if (bytes.length > 3 && bytes[0] === 0xff && bytes[1] === 0xd8) return 'image/jpeg';
    if (bytes.toString('latin1', 0, 3) === 'GIF') return 'image/gif';
    return 'application/octet-stream';
}

class ProfileApi {
    // rooms: the RoomService (sessions and the rooms' users); userElement(user):
    // a user as the room state carries it; editable: the owners' own records
    // (recordOf(name), expiryOf(name)), where the fields a user edits live.
    constructor(rooms, userElement, editable) {
        this.rooms = rooms;
        this.userElement = userElement;
        this.editable = editable;
        this.reset();
    }

    reset() {
        // Lower-case user name -> {name, profile (what its owner does not
        // edit: stats, profilePhotoUrl), views, album, comments (photo id ->
        // list), reports}.
        this.people = new Map();
    }

    routes() {
        return {
            'GET /api/v1/room/user/profile': (q) => this.profile(q),
            'GET /api/v1/room/user/album': (q) => this.album(q),
            'GET /api/v1/room/profile/photo/comments': (q) => this.comments(q),
            'POST /api/v1/room/profile/photo/comments': (q, b) => this.changeComment(b, false),
            'POST /api/v1/room/profile/photo/comments/delete': (q, b) => this.changeComment(b, true),
            'POST /api/v1/room/profile/photo/delete': (q, b) => this.deletePhoto(b),
            'POST /api/v1/room/profile/photo/set': (q, b) => this.setPhoto(b),
            'POST /api/v1/room/report': (q, b) => this.report(b),
        };
    }

    // The record of a person, made empty on first use.
    person(name) {
        const key = name.toLowerCase();
        if (!this.people.has(key)) {
            this.people.set(key, { name, profile: {}, views: 0, album: [], comments: new Map(), reports: [] });
        }
        return this.people.get(key);
    }

    // Adds a picture to the person's album; returns its entry.
    addPhoto(name, bytes, caption = '') {
        const id = crypto.randomBytes(8).toString('hex');
        const size = pictureSize(bytes) || { width: 0, height: 0 };
        const photo = {
            id, caption, createdAt: new Date().toISOString(), bytes: Buffer.from(bytes), type: contentTypeOf(bytes),
            width: size.width, height: size.height, mediaUrl: `${MEDIA_PREFIX}${id}`,
        };
        this.person(name).album.push(photo);
        return photo;
    }

    // Test control: {Name: {profile, views, album: [{caption, base64,
    // mediaUrl}]}}; the profile merges, the album's pictures are added (at the
    // media address given, if any). False for a bad shape.
    seed(people) {
        if (!isObject(people)) return false;
        for (const [name, given] of Object.entries(people)) {
            if (!isObject(given)) return false;
            const record = this.person(name);
            if (isObject(given.profile)) this.seedProfile(name, record, given.profile);
            if (Number.isInteger(given.views)) record.views = given.views;
            for (const photo of Array.isArray(given.album) ? given.album : []) {
                if (!isObject(photo) || typeof photo.base64 !== 'string') return false;
                const added = this.addPhoto(name, Buffer.from(photo.base64, 'base64'), text(photo.caption));
                if (typeof photo.mediaUrl === 'string') added.mediaUrl = photo.mediaUrl;
            }
        }
        return true;
    }

    // The edited fields go to the owner's own record, the rest stays here.
    seedProfile(name, record, given) {
        const own = this.editable.recordOf(name);
        for (const [key, value] of Object.entries(given)) {
            if (EDITED.includes(key)) own[key] = value;
            else record.profile[key] = value;
        }
    }

    store() {
        const people = {};
        for (const record of this.people.values()) {
            people[record.name] = {
                profile: { ...record.profile }, views: record.views,
                album: record.album.map((p) => ({ id: p.id, caption: p.caption, bytes: p.bytes.length,
                    width: p.width, height: p.height, createdAt: p.createdAt, mediaUrl: p.mediaUrl })),
                comments: Object.fromEntries([...record.comments].map(([id, list]) => [id, list.map((c) => ({ ...c }))])),
                reports: record.reports.map((r) => ({ ...r })),
            };
        }
        return people;
    }

    // A stored album picture for GET of its media address, or null.
    media(pathname) {
        if (!pathname.startsWith(MEDIA_PREFIX)) return null;
        const id = pathname.slice(MEDIA_PREFIX.length);
        for (const record of this.people.values()) {
            const photo = record.album.find((p) => p.id === id);
            if (photo) return { status: 200, type: photo.type, bytes: photo.bytes };
        }
        return fail(404, 'photo-not-found');
    }

    // The session and the user it asks about in its room, or the failure.
    viewer(sessionId, userId) {
        const session = this.rooms.sessionOf(sessionId);
        if (!session) return { failed: this.rooms.expired(sessionId) };
        const user = session.room.findUser(typeof userId === 'string' && userId ? userId : session.id);
        if (!user) return { failed: fail(404, 'user-not-found') };
        return { session, user };
    }

    static registered(user) {
        return !!user.identityKind;
    }

    profile(query) {
        const { session, user, failed } = this.viewer(query.get('sessionId'), query.get('userId'));
        if (failed) return failed;
        if (!ProfileApi.registered(user)) return fail(403, 'registered-account-required');
        const record = this.person(user.username);
        const own = user.id === session.id;
        if (query.get('recordView') === '1' && !own) record.views += 1;
        const edited = this.editable.recordOf(user.username);
        const profile = {};
        for (const field of PROFILE_FIELDS) profile[field] = text(edited[field]);
        profile.style = Number.isInteger(edited.style) ? edited.style : 0;
        profile.expiresAt = this.editable.expiryOf(user.username);
        const social = Array.isArray(edited.social) ? edited.social : [];
        profile.social = Array.from({ length: SOCIAL_COUNT }, (_, i) => (isObject(social[i])
            ? { enabled: !!social[i].enabled, value: text(social[i].value) } : { enabled: false, value: '' }));
        const stats = isObject(record.profile.stats) ? record.profile.stats : {};
        profile.stats = { views: record.views, presence: stats.presence ?? '0%', talk: stats.talk ?? 0,
            bans: stats.bans ?? 0, presenceLevel: stats.presenceLevel ?? 0 };
        return reply(200, { ok: true, own, user: this.userElement(user), profile });
    }

    album(query) {
        const { session, user, failed } = this.viewer(query.get('sessionId'), query.get('userId'));
        if (failed) return failed;
        if (!ProfileApi.registered(user)) return fail(403, 'registered-account-required');
        const album = this.person(user.username).album.map((p) => ({ id: p.id, caption: p.caption,
            createdAt: p.createdAt, mediaUrl: p.mediaUrl }));
        return reply(200, { ok: true, own: user.id === session.id, album });
    }

    // The album photo of that owner name, or the failure.
    photoOf(username, photoId) {
        const record = this.people.get(text(username).toLowerCase());
        const photo = record && record.album.find((p) => p.id === photoId);
        return photo ? { record, photo } : { failed: fail(404, 'photo-not-found') };
    }

    comments(query) {
        const session = this.rooms.sessionOf(query.get('sessionId'));
        if (!session) return this.rooms.expired(query.get('sessionId'));
        const { record, photo, failed } = this.photoOf(query.get('username'), query.get('photoId'));
        if (failed) return failed;
        const own = record.name.toLowerCase() === session.username.toLowerCase();
        const list = record.comments.get(photo.id) || [];
        return reply(200, {
            ok: true, own, canComment: ProfileApi.registered(session),
            comments: list.map((c) => ({ ...c, canDelete: own || c.username === session.username })),
        });
    }

    changeComment(body, remove) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        const { record, photo, failed } = this.photoOf(body.username, body.photoId);
        if (failed) return failed;
        const list = record.comments.get(photo.id) || [];
        if (remove) {
            const at = list.findIndex((c) => c.id === body.commentId);
            if (at < 0) return fail(404, 'comment-not-found');
            const own = record.name.toLowerCase() === session.username.toLowerCase();
            if (!own && list[at].username !== session.username) return fail(403, 'comment-delete-not-allowed');
            list.splice(at, 1);
            return reply(200, { ok: true });
        }
        if (!ProfileApi.registered(session)) return fail(403, 'registered-account-required');
        const commentText = trimBlanks(text(body.text));
        if (!commentText) return fail(400, 'invalid-comment');
        if (Buffer.byteLength(commentText, 'utf8') > MAX_COMMENT_BYTES) return fail(400, 'comment-too-long');
        list.push({ id: crypto.randomBytes(6).toString('hex'), username: session.username, text: commentText,
            createdAt: new Date().toISOString() });
        record.comments.set(photo.id, list);
        return reply(200, { ok: true });
    }

    // The session's own album photo, or the failure.
    ownPhoto(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return { failed: this.rooms.expired(body.sessionId) };
        const record = this.people.get(session.username.toLowerCase());
        const photo = record && record.album.find((p) => p.id === body.photoId);
        return photo ? { session, record, photo } : { failed: fail(404, 'own-photo-not-found') };
    }

    deletePhoto(body) {
        const { record, photo, failed } = this.ownPhoto(body);
        if (failed) return failed;
        record.album = record.album.filter((p) => p !== photo);
        record.comments.delete(photo.id);
        return reply(200, { ok: true });
    }

    setPhoto(body) {
        const { session, record, photo, failed } = this.ownPhoto(body);
        if (failed) return failed;
        record.profile.profilePhotoUrl = photo.mediaUrl;
        session.photo = photo.mediaUrl;
        return reply(200, { ok: true, profilePhotoUrl: photo.mediaUrl });
    }

    report(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        if (!REPORT_TYPES.has(body.type) || !text(body.targetUsername)) return fail(400, 'invalid-report');
        this.person(body.targetUsername).reports.push({
            from: session.username, type: body.type, targetUserId: text(body.targetUserId),
            ...(body.photoId === undefined ? {} : { photoId: text(body.photoId) }), at: new Date().toISOString(),
        });
        return reply(200, { ok: true });
    }
}

module.exports = { ProfileApi, pictureSize, MEDIA_PREFIX, MAX_COMMENT_BYTES };

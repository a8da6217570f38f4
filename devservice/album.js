'use strict';
// The raw JPEG upload that adds a photo to the own album (the albums
// themselves are the profile service's).

const MAX_ALBUM_PHOTOS = 30;
const MAX_PHOTO_BYTES = 2 * 1024 * 1024;
const MAX_PHOTO_SIDE = 640;
const MAX_CAPTION_CHARS = 140;
const SESSION_HEADER = 'x-zuna-session-id';
const ROOM_KEY_HEADER = 'x-zuna-room-key';
const CAPTION_HEADER = 'x-zuna-photo-caption';
// Start-of-frame markers: C0 to CF without DHT (C4), JPG (C8) and DAC (CC).
const FRAME_MARKERS = new Set([0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF]);
const START_OF_SCAN = 0xDA;
const END_OF_IMAGE = 0xD9;

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

// {width, height} of the first frame header of JPEG bytes, or null when the
// bytes do not begin a JPEG or end before a frame header.
function jpegSize(bytes) {
    if (bytes.length < 4 || bytes[0] !== 0xFF || bytes[1] !== 0xD8) return null;
    let at = 2;
    while (at + 4 <= bytes.length) {
        if (bytes[at] !== 0xFF) return null;
        const marker = bytes[at + 1];
        if (marker === 0xFF) {
            at += 1;
            continue;
        }
        if (marker === 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker === START_OF_SCAN || marker === END_OF_IMAGE) return null;
        const length = bytes.readUInt16BE(at + 2);
        if (length < 2) return null;
        if (FRAME_MARKERS.has(marker)) {
            if (length < 7 || at + 9 > bytes.length) return null;
            return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
        }
        at += 2 + length;
    }
    return null;
}

// The caption header: percent-decoded UTF-8 and trimmed; '' when absent, null
// when it is not a percent-encoded UTF-8 text.
function captionOf(headers) {
    const given = headers[CAPTION_HEADER];
    if (given === undefined) return '';
    try {
        return decodeURIComponent(String(given)).replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
    } catch {
        return null;
    }
}

class AlbumApi {
    // rooms: the RoomService (sessionOf, expired); people: the ProfileApi
    // that keeps every album.
    constructor(rooms, people) {
        this.rooms = rooms;
        this.people = people;
    }

    rawRoutes() {
        return { 'POST /api/v1/room/profile/photo': (q, b, h) => this.upload(b, h) };
    }

    // The raw upload: the session, the room key and the optional caption in
    // headers, the JPEG as the body.
    upload(bytes, headers) {
        const id = headers[SESSION_HEADER];
        const session = this.rooms.sessionOf(id);
        if (!session) return this.rooms.expired(id);
        if (headers[ROOM_KEY_HEADER] !== session.room.rkey) return fail(400, 'invalid-room-key');
        if (!session.identityKind) return fail(403, 'registered-account-required');
        if (bytes.length > MAX_PHOTO_BYTES) return fail(413, 'upload-too-large');
        const type = String(headers['content-type'] || '').split(';')[0].trim().toLowerCase();
        const size = type === 'image/jpeg' ? jpegSize(bytes) : null;
        if (!size) return fail(400, 'invalid-profile-jpeg');
        if (size.width > MAX_PHOTO_SIDE || size.height > MAX_PHOTO_SIDE) return fail(400, 'profile-photo-must-fit-640');
        const caption = captionOf(headers);
        if (caption === null) return fail(400, 'invalid-photo-caption');
        if (Array.from(caption).length > MAX_CAPTION_CHARS) return fail(400, 'photo-caption-too-long');
        if (this.people.person(session.username).album.length >= MAX_ALBUM_PHOTOS) {
            return fail(409, 'profile-album-full');
        }
        const { id: photoId, createdAt, mediaUrl } = this.people.addPhoto(session.username, bytes, caption);
        return reply(200, { ok: true, photo: { id: photoId, caption, createdAt, mediaUrl } });
    }
}

module.exports = { AlbumApi, jpegSize };

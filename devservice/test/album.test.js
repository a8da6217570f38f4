'use strict';
// Photo upload: the raw JPEG of a registered user or member goes into the
// album of the session's name with its percent-decoded caption, and comes back
// at its mediaUrl without a session.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');
const { jpegSize } = require('../album');

const ROOM = 'us1002';
const PATH = '/api/v1/room/profile/photo';

// The bytes of a JPEG as far as its frame header: SOI, an APP0 segment, then
// a start-of-frame segment of that marker and size.
function jpegHead(width, height, frameMarker = 0xC0) {
    const app0 = [0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x00, 0x00];
    const frame = [0xFF, frameMarker, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03,
        0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01];
    return Buffer.from([0xFF, 0xD8, ...app0, ...frame, 0xFF, 0xD9]);
}

describe('photo upload', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username, extra = {}) => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c', password: '', password2: '', networkCountry: 'SA', mode: 0, avatar: 1,
        ...extra,
    })).json.sessionId;
    const upload = (sessionId, bytes, { caption, roomKey = ROOM, type = 'image/jpeg' } = {}) => request(svc.url, PATH, {
        method: 'POST', body: bytes,
        headers: {
            'Content-Type': type, 'X-Zuna-Session-Id': sessionId, 'X-Zuna-Room-Key': roomKey,
            ...(caption === undefined ? {} : { 'X-Zuna-Photo-Caption': caption }),
        },
    });
    const people = async () => (await request(svc.url, '/__test/store')).json.people;

    let nour;
    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(async () => {
        await post('/__test/reset', {});
        nour = await login('Nour', { mode: 2, password2: 'nour123' });
    });

    it('keeps the JPEG with its decoded caption and serves it at its mediaUrl', async () => {
        const bytes = jpegHead(640, 512);
        const r = await upload(nour, bytes, { caption: 'Desktop%20test%20%D8%B5%D9%88%D8%B1%D8%A9' });
        assert.equal(r.status, 200);
        assert.equal(r.json.ok, true);
        const { id, caption, mediaUrl, createdAt } = r.json.photo;
        assert.equal(caption, 'Desktop test صورة');
        assert.ok(id && createdAt && mediaUrl.startsWith('/media/album/'));
        const stored = (await people()).Nour.album;
        assert.deepEqual(stored.map((p) => [p.id, p.caption, p.bytes, p.width, p.height]),
            [[id, 'Desktop test صورة', bytes.length, 640, 512]]);
        const served = await request(svc.url, mediaUrl);
        assert.equal(served.status, 200);
        assert.equal(served.headers['content-type'], 'image/jpeg');
        assert.ok(served.bytes.equals(bytes));
    });

    it('takes a photo without a caption header, and a member\'s too', async () => {
        assert.equal((await upload(nour, jpegHead(300, 200))).json.photo.caption, '');
        const omar = await login('Omar', { mode: 1, password: 'omar123' });
        assert.equal((await upload(omar, jpegHead(10, 10), { caption: '%20%20' })).status, 200);
        const stored = await people();
        assert.deepEqual(Object.keys(stored).sort(), ['Nour', 'Omar']);
        assert.equal(stored.Omar.album[0].caption, '');
    });

    it('refuses what the album may not hold', async () => {
        const guest = await login('Visitor');
        const cases = [
            [guest, jpegHead(100, 100), {}, 403, 'registered-account-required'],
            ['no-such-session', jpegHead(100, 100), {}, 401, 'room-session-expired'],
            [nour, jpegHead(100, 100), { roomKey: 'sa1001' }, 400, 'invalid-room-key'],
            [nour, jpegHead(641, 100), {}, 400, 'profile-photo-must-fit-640'],
            [nour, jpegHead(100, 641, 0xC2), {}, 400, 'profile-photo-must-fit-640'],
            [nour, Buffer.from('not a picture'), {}, 400, 'invalid-profile-jpeg'],
            [nour, jpegHead(100, 100), { type: 'image/png' }, 400, 'invalid-profile-jpeg'],
            [nour, Buffer.alloc(2 * 1024 * 1024 + 1, 0xFF), {}, 413, 'upload-too-large'],
            [nour, jpegHead(100, 100), { caption: '%E0%A4' }, 400, 'invalid-photo-caption'],
            [nour, jpegHead(100, 100), { caption: 'x'.repeat(141) }, 400, 'photo-caption-too-long'],
        ];
        for (const [session, bytes, options, status, error] of cases) {
            const r = await upload(session, bytes, options);
            assert.deepEqual([r.status, r.json.error], [status, error], error);
        }
        assert.deepEqual(await people(), {});
        assert.equal((await upload(nour, jpegHead(100, 100), { caption: encodeURIComponent('ص'.repeat(140)) })).status, 200);
    });

    it('holds thirty photos', async () => {
        for (let i = 0; i < 30; i += 1) assert.equal((await upload(nour, jpegHead(8, 8))).status, 200);
        const r = await upload(nour, jpegHead(8, 8));
        assert.deepEqual([r.status, r.json.error], [409, 'profile-album-full']);
    });

    it('reads the size from the first frame header after other segments', () => {
        assert.deepEqual(jpegSize(jpegHead(1, 65535, 0xC1)), { width: 1, height: 65535 });
        assert.equal(jpegSize(Buffer.from([0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02])), null);
        assert.equal(jpegSize(jpegHead(8, 8).subarray(0, 26)), null);
    });
});

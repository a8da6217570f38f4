'use strict';
// Profiles and albums: views, guests, album pictures at their media
// addresses, comments, deleting, the profile photo, reports and the store.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, request } = require('../harness');
const { pictureSize } = require('../profile_api');

// A 3 x 2 baseline JPEG's first segments: SOI, APP0, SOF0 (height 2, width 3).
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x4a, 0x46, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x02,
    0x00, 0x03, 0x01, 0x01, 0x11, 0x00, 0xff, 0xd9]);

describe('profiles', { timeout: 60000 }, () => {
    let svc;
    const get = (p) => request(svc.url, p);
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username, mode = 0, password2 = '') => (await post('/api/v1/room/login', {
        username, roomKey: 'us1002', clientId: 'c1', password: '', password2, networkCountry: 'SA', mode, avatar: 3,
    })).json.sessionId;
    const q = (params) => new URLSearchParams(params).toString();

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('reads picture sizes from JPEG and PNG headers', () => {
        assert.deepEqual(pictureSize(JPEG), { width: 3, height: 2 });
        const png = Buffer.alloc(33);
        png.writeUInt32BE(0x89504e47, 0);
        png.writeUInt32BE(1000, 16);
        png.writeUInt32BE(800, 20);
        assert.deepEqual(pictureSize(png), { width: 1000, height: 800 });
        assert.equal(pictureSize(Buffer.from('GIF89a....')), null);
    });

    it('counts views of other people and refuses guests', async () => {
        const nour = await login('Nour', 2, 'nour123');
        const guest = await login('Visitor');
        await post('/__test/seed', { people: { Nour: { profile: { realName: 'Nour A', mood: 'Happy' } } } });
        const profile = (viewer, userId) => get(`/api/v1/room/user/profile?${q({ sessionId: viewer, userId,
            recordView: '1' })}`);
        const seen = await profile(guest, nour);
        assert.equal(seen.status, 200);
        assert.equal(seen.json.own, false);
        assert.equal(seen.json.profile.realName, 'Nour A');
        assert.equal(seen.json.profile.stats.views, 1);
        assert.equal(seen.json.profile.social.length, 5);
        assert.equal((await profile(nour, nour)).json.own, true);
        assert.equal((await profile(nour, nour)).json.profile.stats.views, 1);
        const refused = await profile(nour, guest);
        assert.deepEqual([refused.status, refused.json.error], [403, 'registered-account-required']);
        assert.equal((await profile('nobody', nour)).status, 401);
        assert.equal((await get('/__test/store')).json.people.Nour.views, 1);
    });

    it('serves the album, comments, deletes, sets the photo and keeps reports', async () => {
        const nour = await login('Nour', 2, 'nour123');
        const guest = await login('Visitor');
        await post('/__test/seed', { people: { Nour: { album: [{ caption: 'First', base64: JPEG.toString('base64') },
            { caption: 'Second', base64: JPEG.toString('base64') }] } } });
        const album = (await get(`/api/v1/room/user/album?${q({ sessionId: guest, userId: nour })}`)).json;
        assert.equal(album.own, false);
        assert.deepEqual(album.album.map((p) => p.caption), ['First', 'Second']);
        const [first, second] = album.album;
        const media = await get(first.mediaUrl);
        assert.equal(media.headers['content-type'], 'image/jpeg');
        assert.deepEqual(media.bytes, JPEG);

        const comments = (viewer) => get(`/api/v1/room/profile/photo/comments?${q({ sessionId: viewer,
            username: 'Nour', photoId: first.id })}`);
        const comment = (sessionId, text) => post('/api/v1/room/profile/photo/comments', { sessionId,
            username: 'Nour', photoId: first.id, text, commentId: '' });
        assert.equal((await comments(guest)).json.canComment, false);
        assert.equal((await comment(guest, 'hi')).json.error, 'registered-account-required');
        assert.equal((await comment(nour, ' ' + 'a'.repeat(4000) + ' ')).status, 200);
        assert.equal((await comment(nour, 'a'.repeat(4001))).json.error, 'comment-too-long');
        assert.equal((await comment(nour, '  ')).json.error, 'invalid-comment');
        const listed = (await comments(nour)).json;
        assert.deepEqual([listed.own, listed.canComment, listed.comments.length, listed.comments[0].canDelete],
            [true, true, 1, true]);
        assert.equal(listed.comments[0].text.length, 4000);
        assert.equal((await post('/api/v1/room/profile/photo/comments/delete', { sessionId: guest, username: 'Nour',
            photoId: first.id, text: '', commentId: listed.comments[0].id })).status, 403);
        assert.equal((await post('/api/v1/room/profile/photo/comments/delete', { sessionId: nour, username: 'Nour',
            photoId: first.id, text: '', commentId: listed.comments[0].id })).status, 200);

        assert.equal((await post('/api/v1/room/profile/photo/set', { sessionId: guest, photoId: second.id })).status,
            404);
        const set = await post('/api/v1/room/profile/photo/set', { sessionId: nour, photoId: second.id });
        assert.equal(set.json.profilePhotoUrl, second.mediaUrl);
        const user = (await get(`/api/v1/room/user/profile?${q({ sessionId: guest, userId: nour })}`)).json.user;
        assert.equal(user.profilePhotoUrl, second.mediaUrl);
        assert.equal((await post('/api/v1/room/profile/photo/delete', { sessionId: nour, photoId: first.id })).status,
            200);

        await post('/api/v1/room/report', { sessionId: guest, type: 'photo', targetUserId: nour,
            targetUsername: 'Nour', photoId: second.id });
        await post('/api/v1/room/report', { sessionId: guest, type: 'user', targetUserId: nour,
            targetUsername: 'Nour' });
        assert.equal((await post('/api/v1/room/report', { sessionId: guest, type: 'x', targetUserId: nour,
            targetUsername: 'Nour' })).status, 400);
        const stored = (await get('/__test/store')).json.people.Nour;
        assert.deepEqual(stored.album.map((p) => [p.caption, p.bytes, p.width, p.height]),
            [['Second', JPEG.length, 3, 2]]);
        assert.deepEqual(stored.reports.map((r) => [r.from, r.type, r.photoId]),
            [['Visitor', 'photo', second.id], ['Visitor', 'user', undefined]]);
        assert.equal(stored.profile.profilePhotoUrl, second.mediaUrl);
    });
});

'use strict';
// The camera endpoints: the camera's media token, going live, pausing and
// stopping with the user's flags, view requests and their events, watchers
// and reports; and the media double's held-back video packets and NACKs.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startService, mediaLoaded, request, mediaRequire, requireMediaDouble } = require('../harness');
const { withCameraFlag } = require('../video_api');

const ROOM = 'us1002';
const JPEG = Buffer.from([0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0xFF, 0xD9]);

describe('camera endpoints', { timeout: 60000 }, () => {
    let svc;
    const post = (p, body) => request(svc.url, p, { body });
    const login = async (username) => (await post('/api/v1/room/login', {
        username, roomKey: ROOM, clientId: 'c', password: '', password2: '', networkCountry: 'SA', mode: 0, avatar: 3,
    })).json.sessionId;
    const api = (what, sessionId, extra = {}) => post(`/api/v1/room/${what}`, { sessionId, ...extra });
    const roomState = async (sessionId) => (await request(svc.url,
        `/api/v1/room/state?sessionId=${encodeURIComponent(sessionId)}`)).json;
    const userOf = async (viewer, id) => (await roomState(viewer)).users.find((u) => u.id === id);
    const cameraEvents = async (sessionId) => (await roomState(sessionId)).events
        .filter((e) => e.type.startsWith('camera'));
    const watchers = async (sessionId) => (await request(svc.url,
        `/api/v1/room/video/state?sessionId=${encodeURIComponent(sessionId)}`)).json.watchers;
    const claims = (token) => JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));

    before(async () => { svc = await startService(); });
    after(() => svc.stop());
    beforeEach(() => post('/__test/reset', {}));

    it('gives the camera a token of its own identity, only with the camera right', async () => {
        const alice = await login('Alice');
        const r = await api('video/token', alice);
        assert.equal(r.status, 200);
        assert.match(r.json.url, /^ws:\/\/127\.0\.0\.1:\d+$/);
        const c = claims(r.json.token);
        assert.equal(c.sub, `${alice}:camera`);
        assert.equal(c.video.room, ROOM);
        assert.equal(c.video.canPublish, true);
        assert.equal((await api('video/token', 'gone')).status, 401);
        await post('/__test/voice-service', { configured: false });
        assert.deepEqual((await api('video/token', alice)).json, { ok: false, error: 'livekit-not-configured' });
        await post('/__test/voice-service', { configured: true });
        await post('/__test/user', { id: alice, permissions: { sendCamera: false } });
        const refused = await api('video/token', alice);
        assert.deepEqual([refused.status, refused.json.error], [403, 'camera-start-not-allowed']);
    });

    it('marks the user publishing, paused or stopped in the room state', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        await api('status', alice, { playbackMuted: true });
        const seen = async () => {
            const u = await userOf(bob, alice);
            return [u.cameraPublishing, u.sourceFlags];
        };
        assert.deepEqual(await seen(), [false, '~']);
        assert.deepEqual((await api('video/ready', alice)).json, { ok: true });
        assert.deepEqual(await seen(), [true, '01~']);
        await api('video/stop', alice, { paused: true });
        assert.deepEqual(await seen(), [false, '02~'], 'paused: second character 2');
        const paused = (await request(svc.url, `/api/v1/room/video/state?sessionId=${alice}`)).json;
        assert.deepEqual([paused.publishing, paused.paused], [false, true]);
        await api('video/ready', alice);
        await api('video/stop', alice);
        assert.deepEqual(await seen(), [false, '00~']);
        assert.equal((await api('video/stop', alice, { paused: 'yes' })).status, 400);
        assert.equal((await api('video/ready', 'gone')).status, 401);
        assert.equal((await request(svc.url, '/api/v1/room/video/state?sessionId=gone')).status, 401);
    });

    it('sets the camera character of any source flags, keeping the mute mark last', () => {
        const cases = [['', '1', '01'], ['~', '2', '02~'], ['r', '1', 'r1'], ['00r', '2', '02r'], ['12~', '0', '10~']];
        for (const [flags, flag, want] of cases) assert.equal(withCameraFlag(flags, flag), want, `${flags} ${flag}`);
    });

    it('carries a view request to the camera and its answer back to the viewer', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        const carol = await login('Carol');
        await api('video/ready', alice);
        const r = await api('camera/request', bob, { targetUserId: alice });
        assert.equal(r.status, 200);
        const { requestId } = r.json.request;
        assert.match(requestId, /^[0-9a-f]{16}$/);
        assert.equal(r.json.request.targetUserId, alice);
        const [asked] = await cameraEvents(alice);
        assert.deepEqual(
            [asked.type, asked.action, asked.requestId, asked.fromUserId, asked.toUserId, asked.from.username],
            ['cameraRequest', 'requested', requestId, bob, alice, 'Bob']);
        assert.deepEqual(await cameraEvents(carol), [], 'only the camera\'s owner sees the request');

        assert.deepEqual(await watchers(alice), []);
        assert.deepEqual((await api('camera/respond', alice, { requestId, action: 'accept' })).json, { ok: true });
        const [accepted] = await cameraEvents(bob);
        assert.deepEqual([accepted.type, accepted.action, accepted.requestId, accepted.fromUserId, accepted.toUserId],
            ['cameraRequestResult', 'accepted', requestId, alice, bob]);
        assert.deepEqual(await watchers(alice), [{ userId: bob, username: 'Bob', avatar: 3 }]);
        assert.equal((await api('camera/respond', alice, { requestId, action: 'accept' })).status, 404,
            'a request is answered once');

        const second = (await api('camera/request', carol, { targetUserId: alice })).json.request.requestId;
        await api('camera/respond', alice, { requestId: second, action: 'reject' });
        assert.deepEqual((await cameraEvents(carol)).map((e) => e.action), ['rejected']);
        const third = (await api('camera/request', carol, { targetUserId: alice })).json.request.requestId;
        await api('camera/respond', alice, { requestId: third, action: 'ignore' });
        assert.deepEqual((await cameraEvents(carol)).map((e) => e.action), ['rejected'], 'ignore tells nothing');
        assert.equal((await api('camera/respond', alice, { requestId: third, action: 'maybe' })).json.error,
            'invalid-camera-action');
        assert.equal((await api('camera/respond', bob, { requestId: 'none', action: 'accept' })).json.error,
            'camera-request-not-found');
        assert.equal((await api('camera/request', bob, { targetUserId: bob })).json.error, 'invalid-camera-target');
        assert.equal((await api('camera/request', bob, { targetUserId: 'nobody' })).json.error, 'user-not-found');
    });

    it('closes every watch and waiting request when the camera stops or pauses', async () => {
        for (const paused of [false, true]) {
            await post('/__test/reset', {});
            const alice = await login('Alice');
            const bob = await login('Bob');
            const carol = await login('Carol');
            await api('video/ready', alice);
            const watching = (await api('camera/request', bob, { targetUserId: alice })).json.request.requestId;
            await api('camera/respond', alice, { requestId: watching, action: 'accept' });
            const waiting = (await api('camera/request', carol, { targetUserId: alice })).json.request.requestId;
            await api('video/stop', alice, paused ? { paused } : {});
            const last = async (id) => (await cameraEvents(id)).at(-1);
            assert.deepEqual([(await last(bob)).action, (await last(bob)).requestId], ['closed', watching]);
            assert.deepEqual([(await last(carol)).action, (await last(carol)).requestId], ['closed', waiting]);
            assert.deepEqual(await watchers(alice), []);
            assert.equal((await api('camera/respond', alice, { requestId: waiting, action: 'accept' })).status, 404);
        }
    });

    it('lets the viewer leave and the owner send a watcher away', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        const carol = await login('Carol');
        for (const viewer of [bob, carol]) {
            const { requestId } = (await api('camera/request', viewer, { targetUserId: alice })).json.request;
            await api('camera/respond', alice, { requestId, action: 'accept' });
        }
        assert.deepEqual((await watchers(alice)).map((w) => w.userId), [bob, carol]);
        assert.deepEqual((await api('camera/view-close', bob, { targetUserId: alice })).json, { ok: true });
        assert.deepEqual((await watchers(alice)).map((w) => w.userId), [carol]);
        assert.deepEqual((await cameraEvents(bob)).map((e) => e.action), ['accepted'], 'leaving tells nothing');
        assert.deepEqual((await api('camera/watcher-remove', alice, { userId: carol })).json, { ok: true });
        assert.deepEqual(await watchers(alice), []);
        assert.deepEqual((await cameraEvents(carol)).map((e) => e.action), ['accepted', 'closed']);
        assert.deepEqual((await api('camera/watcher-remove', alice, { userId: carol })).json, { ok: true });
        assert.deepEqual((await cameraEvents(carol)).map((e) => e.action), ['accepted', 'closed'], 'told once');
        const leftAfter = (await api('camera/request', bob, { targetUserId: alice })).json.request.requestId;
        await api('camera/respond', alice, { requestId: leftAfter, action: 'accept' });
        await api('leave', bob);
        assert.deepEqual(await watchers(alice), [], 'a watcher who left is no longer listed');
    });

    it('takes a report with a JPEG snapshot of a user in the room', async () => {
        const alice = await login('Alice');
        const bob = await login('Bob');
        const good = JPEG.toString('base64');
        assert.deepEqual((await api('camera/report', bob, { targetUserId: alice, snapshotBase64: good })).json,
            { ok: true });
        const bad = [Buffer.from('GIF89a').toString('base64'), '', `${good}x`, 'A'.repeat(340004)];
        for (const snapshotBase64 of bad) {
            const r = await api('camera/report', bob, { targetUserId: alice, snapshotBase64 });
            assert.deepEqual([r.status, r.json.error], [400, 'invalid-camera-snapshot'], snapshotBase64.slice(0, 12));
        }
        assert.equal((await api('camera/report', bob, { targetUserId: 'x', snapshotBase64: good })).json.error,
            'user-not-found');
    });
});

describe('media double video loss', { timeout: 90000 }, () => {
    const { Forward } = requireMediaDouble('media/peers');
    const { RtpPacket, RtpHeader } = mediaRequire('werift');
    const event = () => {
        const fns = [];
        return { subscribe: (fn) => fns.push(fn), execute: (v) => fns.forEach((fn) => fn(v)) };
    };

    // A forward of one kind with one subscriber whose written packets are
    // counted by sequence number.
    function setup(kind, loss) {
        const source = { onReceiveRtp: event() };
        const forward = new Forward({ sid: 'TR_x', kind, ownerSid: 'PA_x', source, receiver: {}, videoLoss: () => loss });
        const track = forward.output();
        const written = [];
        track.writeRtp = (p) => written.push(p.header.sequenceNumber);
        const sender = { onPictureLossIndication: event(), onGenericNack: event(), seqOffset: 0 };
        forward.bindSender(sender, track);
        const send = (count) => {
            for (let seq = 0; seq < count; seq++) {
                source.onReceiveRtp.execute(new RtpPacket(new RtpHeader({ sequenceNumber: seq, payloadType: 96,
                    ssrc: 7, timestamp: seq * 3000 }), Buffer.from([seq & 0xFF])));
            }
        };
        return { forward, written, sender, send };
    }

    it('holds back an even share of video from each subscriber and sends it on a NACK', () => {
        const { forward, written, sender, send } = setup('video', 0.03);
        send(200);
        const lost = [];
        for (let seq = 0; seq < 200; seq++) if (!written.includes(seq)) lost.push(seq);
        assert.equal(lost.length, 6);
        assert.equal(forward.dropped, 6);
        assert.ok(lost.every((seq, i) => i === 0 || seq - lost[i - 1] >= 33), `spread: ${lost}`);
        const sent = written[0];
        written.length = 0;
        sender.onGenericNack.execute({ lost: [lost[0], lost[1], sent] });
        assert.deepEqual(written, [lost[0], lost[1]], 'only what was held back is sent again');
        sender.onGenericNack.execute({ lost: [lost[0]] });
        assert.deepEqual(written, [lost[0], lost[1]], 'once');
        assert.equal(forward.resent, 2);
    });

    it('takes the share by control, from 0 to 1', async () => {
        const svc = await startService();
        try {
            await mediaLoaded(svc);
            const control = (name, body) => request(svc.url, `/__test/media/${name}`, { body });
            assert.deepEqual((await control('video-loss', { share: 0.03 })).json, { ok: true });
            for (const share of [-0.1, 1.5, '0.1', undefined]) {
                const r = await control('video-loss', { share });
                assert.deepEqual([r.status, r.json.error], [400, 'bad-video-loss'], String(share));
            }
            assert.deepEqual((await control('video-loss', { share: 1 })).json, { ok: true });
        } finally {
            await svc.stop();
        }
    });

    it('loses no audio and no video without a share', () => {
        for (const [kind, loss] of [['audio', 0.5], ['video', 0]]) {
            const { forward, written, send } = setup(kind, loss);
            send(100);
            assert.equal(written.length, 100, kind);
            assert.equal(forward.dropped, 0);
        }
    });
});

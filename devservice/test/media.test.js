'use strict';
// The media double's signalling: tokens, join, publications, permissions,
// pings, leave and the test controls. Media itself: tests/media.
const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const zlib = require('zlib');
const { startService, mediaLoaded, request } = require('../harness');
const { SignalClient, lk } = require('../media_client');

const control = (svc, name, body) => request(svc.url, `/__test/media/${name}`, body === undefined ? {} : { body });

describe('media double', { timeout: 120000 }, () => {
    let svc;
    before(async () => {
        svc = await startService();
        await mediaLoaded(svc);
    });
    after(async () => { await svc.stop(); });
    beforeEach(async () => { await control(svc, 'reset', {}); });

    it('joins with the ping values and ICE servers set, and the others in the room', async () => {
        await control(svc, 'ping', { timeout: 20, interval: 3 });
        await control(svc, 'ice-servers', { servers: [{ urls: ['turn:127.0.0.1:3478?transport=udp'], username: 'u', credential: 'p' }] });
        const a = await SignalClient.join(svc.url, { identity: 'a', room: 'r1' });
        const ja = await a.next('join');
        assert.equal(ja.participant.identity, 'a');
        assert.equal(ja.participant.permission.canPublish, true);
        assert.equal(ja.pingTimeout, 20);
        assert.equal(ja.pingInterval, 3);
        assert.equal(ja.subscriberPrimary, true);
        assert.equal(ja.serverInfo.protocol, 15);
        assert.deepEqual(ja.iceServers[0].urls, ['turn:127.0.0.1:3478?transport=udp']);
        const b = await SignalClient.join(svc.url, { identity: 'b', room: 'r1', canPublish: false });
        const jb = await b.next('join');
        assert.equal(jb.participant.permission.canPublish, false);
        assert.deepEqual(jb.otherParticipants.map((p) => p.identity), ['a']);
        const update = await a.next('update');
        assert.equal(update.participants[0].identity, 'b');
        const c = await SignalClient.join(svc.url, { identity: 'c', room: 'r2' });
        assert.deepEqual((await c.next('join')).otherParticipants, [], 'rooms are apart');
        await Promise.all([a.close(), b.close(), c.close()]);
    });

    it('refuses a token that is forged, expired or missing', async () => {
        const t = (await control(svc, 'token', { identity: 'x' })).json;
        const expired = (await control(svc, 'token', { identity: 'x', ttlSeconds: -60 })).json.token;
        const [head, body] = t.token.split('.');
        const forged = `${head}.${Buffer.from(JSON.stringify({ sub: 'x', iss: 'devkey', exp: 2e9, video: { room: 'r', roomJoin: true } })).toString('base64url')}.${t.token.split('.')[2]}`;
        for (const token of [forged, expired, '', `${head}.${body}.`]) {
            const client = new SignalClient(`${t.url}/rtc?access_token=${token}`);
            await assert.rejects(client.opened, /status 401/);
        }
    });

    it('confirms, rejects and refuses AddTracks, and tells permission changes', async () => {
        const a = await SignalClient.join(svc.url, { identity: 'a' });
        await a.next('join');
        const addTrack = (cid, type) => a.send({ case: 'addTrack', value: new lk.AddTrackRequest({ cid, name: 'microphone', type, source: 2 }) });
        addTrack('c1', lk.TrackType.AUDIO);
        const published = await a.next('trackPublished');
        assert.equal(published.cid, 'c1');
        assert.match(published.track.sid, /^TR_/);

        await control(svc, 'reject-add-track', { identity: 'a' });
        addTrack('c2', lk.TrackType.AUDIO);
        const rejected = await a.next('requestResponse');
        assert.equal(rejected.reason, lk.RequestResponse_Reason.NOT_ALLOWED);
        assert.equal(rejected.request.case, 'addTrack');
        assert.equal(rejected.request.value.cid, 'c2');
        addTrack('c3', lk.TrackType.AUDIO);
        assert.equal((await a.next('trackPublished')).cid, 'c3', 'only the next one is rejected');

        await control(svc, 'reject-add-track', { identity: 'a', regrant: true });
        addTrack('c5', lk.TrackType.AUDIO);
        assert.equal((await a.next('requestResponse')).request.value.cid, 'c5');
        const regrant = await a.next('update');
        assert.equal(regrant.participants[0].identity, 'a');
        assert.equal(regrant.participants[0].permission.canPublish, true, 'granted again, unchanged');

        assert.equal((await control(svc, 'permission', { identity: 'a', canPublish: false })).status, 200);
        const update = await a.next('update');
        assert.equal(update.participants[0].identity, 'a');
        assert.equal(update.participants[0].permission.canPublish, false);
        addTrack('c4', lk.TrackType.VIDEO);
        assert.equal((await a.next('requestResponse')).request.value.cid, 'c4');
        assert.equal((await control(svc, 'permission', { identity: 'nobody', canPublish: true })).status, 400);
        await a.close();
    });

    it('answers both pings, logs requests decoded, and ends sessions by control', async () => {
        const a = await SignalClient.join(svc.url, { identity: 'a' });
        await a.next('join');
        a.send({ case: 'ping', value: 1234n });
        a.send({ case: 'pingReq', value: new lk.Ping({ timestamp: 1234n }) });
        assert.equal(await a.next('pong'), 1234n);
        assert.equal((await a.next('pongResp')).lastPingTimestamp, 1234n);
        const log = (await control(svc, 'log')).json.requests;
        assert.deepEqual(log.map((r) => Object.keys(r.request)[0]), ['ping', 'pingReq']);
        assert.ok(log.every((r) => r.identity === 'a' && r.afterJoin));

        await control(svc, 'leave', { identity: 'a' });
        await a.next('leave');
        await a.closed;
        const state = (await control(svc, 'state')).json;
        assert.deepEqual(state.participants, []);
    });

    it('stays silent, never joins or drops the socket when told', async () => {
        const a = await SignalClient.join(svc.url, { identity: 'a' });
        await a.next('join');
        await control(svc, 'silent', { identity: 'a' });
        a.send({ case: 'ping', value: 1n });
        assert.ok(await a.none('pong', 500));
        await control(svc, 'drop', { identity: 'a' });
        await a.closed;

        await control(svc, 'never-join', { on: true });
        const b = await SignalClient.join(svc.url, { identity: 'b' });
        assert.ok(await b.none('join', 500));
        assert.equal((await control(svc, 'state')).json.participants[0].joined, false);
        await b.close();
    });

    it('joins on the v1 path with its join request, gzipped or not, and refuses one it cannot read', async () => {
        const t = (await control(svc, 'token', { identity: 'v1' })).json;
        const joinRequest = new lk.JoinRequest({
            clientInfo: new lk.ClientInfo({ sdk: lk.ClientInfo_SDK.JS, version: '2.25.0', protocol: 16 }),
            connectionSettings: new lk.ConnectionSettings({ autoSubscribe: true }),
        }).toBinary();
        const wrap = (bytes, compression) => Buffer.from(new lk.WrappedJoinRequest({ joinRequest: bytes, compression })
            .toBinary()).toString('base64url');
        const url = (param) => `${t.url}/rtc/v1?access_token=${t.token}&join_request=${param}`;
        for (const param of [wrap(zlib.gzipSync(joinRequest), lk.WrappedJoinRequest_Compression.GZIP),
            wrap(joinRequest, lk.WrappedJoinRequest_Compression.NONE)]) {
            const client = new SignalClient(url(param));
            await client.opened;
            assert.equal((await client.next('join')).participant.identity, 'v1');
            const [p] = (await control(svc, 'state')).json.participants;
            assert.equal(p.signalPath, 'v1');
            await client.close();
        }
        const bad = [wrap(Buffer.from('not gzip'), lk.WrappedJoinRequest_Compression.GZIP), '%25%25', ''];
        for (const param of bad) await assert.rejects(new SignalClient(url(param)).opened, /status 400/);
    });

    it('offers a browser\'s subscriber connection at once, with the data channels, its candidates ended', async () => {
        const t = (await control(svc, 'token', { identity: 'browser' })).json;
        const browser = new SignalClient(`${t.url}/rtc?access_token=${t.token}&protocol=15&sdk=js`);
        await browser.next('join');
        const offer = await browser.next('offer');
        assert.equal(offer.id, 1);
        assert.match(offer.sdp, /m=application \d+ UDP\/DTLS\/SCTP webrtc-datachannel/);
        assert.match(offer.sdp, /a=end-of-candidates/);
        const other = await SignalClient.join(svc.url, { identity: 'other' });
        await other.next('join');
        assert.ok(await other.none('offer', 500), 'no offer before a subscription');
        await Promise.all([browser.close(), other.close()]);
    });

    it('serves the test page with livekit-client, and keeps the page\'s last report', async () => {
        const page = await request(svc.url, '/__test/media/page');
        assert.equal(page.status, 200);
        assert.match(page.headers['content-type'], /^text\/html/);
        assert.match(page.text, /src="livekit-client.js"/);
        const script = await request(svc.url, '/__test/media/livekit-client.js');
        assert.equal(script.status, 200);
        assert.match(script.text, /LivekitClient/);
        for (const state of ['connecting', 'published']) await control(svc, 'page-report', { identity: 'p', state });
        assert.equal((await control(svc, 'page-reports')).json.reports.p.state, 'published');
        assert.equal((await control(svc, 'page-report', { state: 'x' })).status, 400);
        assert.equal((await control(svc, 'page-report', { identity: 'p', log: 'x'.repeat(300000) })).status, 400);
    });

    it('replaces a participant that joins again under the same identity', async () => {
        const first = await SignalClient.join(svc.url, { identity: 'a' });
        await first.next('join');
        const second = await SignalClient.join(svc.url, { identity: 'a' });
        await second.next('join');
        assert.equal((await first.next('leave')).reason, lk.DisconnectReason.DUPLICATE_IDENTITY);
        await first.closed;
        assert.equal((await control(svc, 'state')).json.participants.length, 1);
        await second.close();
    });
});

describe('media double over TLS', { timeout: 120000 }, () => {
    it('speaks on wss with the test CA and refuses plain ws on the https port', async () => {
        const svc = await startService(['--https'], 3);
        try {
            const ca = fs.readFileSync(svc.lines[1].slice('ca='.length));
            await mediaLoaded(svc, { ca });
            const t = (await request(svc.url, '/__test/media/token', { body: { identity: 'a' }, ca })).json;
            assert.match(t.url, /^wss:\/\/127\.0\.0\.1:/);
            const a = await SignalClient.join(svc.url, { identity: 'a' }, { ca });
            assert.equal((await a.next('join')).participant.identity, 'a');
            await a.close();
            const plain = new SignalClient(`ws://127.0.0.1:${svc.port}/rtc?access_token=${t.token}`);
            await assert.rejects(plain.opened, /status 400/);
        } finally {
            await svc.stop();
        }
    });
});

'use strict';
// The media double's SFU: a werift publisher's Opus and VP8 reach a werift
// subscriber through offers that carry more codecs than those two, picture
// loss goes back to the publisher, and a leaving publisher's sections turn
// inactive. Runs in a network namespace with only loopback (netns.sh), with
// --test-force-exit: a closed werift peer may keep a UDP socket open.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startService, mediaLoaded, request, mediaRequire } = require('../../devservice/harness');
const { SignalClient, lk } = require('../../devservice/media_client');

const { dropRepeatedHelloVerify } = require('../../devservice/media/dtls_hello');

const { RTCPeerConnection, MediaStreamTrack, RtpPacket, RtpHeader, DtlsClient } = mediaRequire('werift');
// The subscriber's DTLS client, like the double's, takes a repeated HelloVerifyRequest.
dropRepeatedHelloVerify(DtlsClient);

const peer = () => new RTCPeerConnection({ iceServers: [], iceAdditionalHostAddresses: ['127.0.0.1'], iceUseIpv6: false });
const isLoopback = (line) => line.split(/\s+/)[4] === '127.0.0.1';

// Candidates both ways for one peer connection and signalling target.
function trickle(client, pc, target) {
    const held = [];
    pc.onIceCandidate.subscribe((c) => {
        if (c && isLoopback(c.candidate)) {
            client.send({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: JSON.stringify(c.toJSON()), target }) });
        }
    });
    const add = (init) => pc.addIceCandidate(init).catch(() => {});
    client.handle('trickle', (t) => {
        if (t.target !== target) return;
        const init = JSON.parse(t.candidateInit);
        if (pc.remoteDescription) add(init);
        else held.push(init);
    });
    return () => held.splice(0).forEach(add);
}

async function until(what, test, ms = 10000) {
    const end = Date.now() + ms;
    while (!test()) {
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
        await new Promise((r) => setTimeout(r, 50));
    }
}

describe('media double SFU', { timeout: 120000 }, () => {
    let svc;
    before(async () => {
        svc = await startService();
        await mediaLoaded(svc);
    });
    after(async () => { await svc.stop(); });

    it('forwards Opus and VP8 to a subscriber and picture loss back', async () => {
        const sub = await SignalClient.join(svc.url, { identity: 'listener' });
        await sub.next('join');
        const subPc = peer();
        const offers = [];
        const got = { audio: 0, video: 0 };
        let videoTrack = null;
        const flushSub = trickle(sub, subPc, lk.SignalTarget.SUBSCRIBER);
        subPc.onTrack.subscribe((track) => {
            if (track.kind === 'video') videoTrack = track;
            track.onReceiveRtp.subscribe(() => { got[track.kind] += 1; });
        });
        let chain = Promise.resolve();
        let closing = false;
        sub.handle('offer', (o) => {
            chain = chain.then(async () => {
                if (closing) return;
                offers.push(o);
                await subPc.setRemoteDescription({ type: 'offer', sdp: o.sdp });
                flushSub();
                await subPc.setLocalDescription(await subPc.createAnswer());
                sub.send({ case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp: subPc.localDescription.sdp, id: o.id }) });
            });
        });

        const pub = await SignalClient.join(svc.url, { identity: 'talker' });
        await pub.next('join');
        const sids = {};
        for (const [cid, type, name] of [['ca', lk.TrackType.AUDIO, 'microphone'], ['cv', lk.TrackType.VIDEO, 'camera']]) {
            pub.send({ case: 'addTrack', value: new lk.AddTrackRequest({ cid, name, type }) });
            sids[cid] = (await pub.next('trackPublished')).track.sid;
        }
        const pubPc = peer();
        const flushPub = trickle(pub, pubPc, lk.SignalTarget.PUBLISHER);
        const audio = new MediaStreamTrack({ kind: 'audio' });
        const video = new MediaStreamTrack({ kind: 'video' });
        const ta = pubPc.addTransceiver(audio, { direction: 'sendonly' });
        const tv = pubPc.addTransceiver(video, { direction: 'sendonly' });
        let plis = 0;
        tv.sender.onPictureLossIndication.subscribe(() => { plis += 1; });
        await pubPc.setLocalDescription(await pubPc.createOffer());
        pub.send({ case: 'offer', value: new lk.SessionDescription({
            type: 'offer', sdp: pubPc.localDescription.sdp, id: 1, midToTrackId: { [ta.mid]: 'ca', [tv.mid]: 'cv' },
        }) });
        const answer = await pub.next('answer');
        assert.equal(answer.id, 1);
        await pubPc.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
        flushPub();

        let seq = 0;
        const timer = setInterval(() => {
            seq += 1;
            audio.writeRtp(new RtpPacket(new RtpHeader({ payloadType: 111, sequenceNumber: seq, timestamp: seq * 960 }), Buffer.alloc(40, 1)));
            video.writeRtp(new RtpPacket(new RtpHeader({ payloadType: 96, sequenceNumber: seq, timestamp: seq * 3000, marker: true }),
                Buffer.from([0x90, 0x80, 0x80, seq & 0xff, 0x10, 0x02, 0x00])));
        }, 20);
        try {
            // Two werift peers handshake in JavaScript: slow on a loaded machine (30 s
            // was outlasted at a load of 30 on eight cores).
            await until('forwarded media', () => got.audio > 5 && got.video > 5, 60000);
            // Like a real server: the first offer of a kind carries red and rtx too.
            assert.ok(offers.some((o) => /a=rtpmap:\d+ red\/48000\/2/.test(o.sdp)));
            assert.ok(offers.some((o) => /a=rtpmap:\d+ rtx\/90000/.test(o.sdp)));
            const sdp = offers[offers.length - 1].sdp;
            const talker = (await request(svc.url, '/__test/media/state')).json.participants.find((p) => p.identity === 'talker');
            for (const cid of ['ca', 'cv']) assert.match(sdp, new RegExp(`a=msid:${talker.sid}\\|${sids[cid]} ${sids[cid]}`));
            assert.deepEqual(talker.midToTrackId, { [ta.mid]: 'ca', [tv.mid]: 'cv' });
            assert.ok(talker.tracks.every((t) => t.rtp > 0), JSON.stringify(talker.tracks));

            await videoTrack && subPc.getTransceivers().find((t) => t.receiver.tracks.includes(videoTrack))
                .receiver.sendRtcpPLI(videoTrack.ssrc);
            await until('a picture loss request at the publisher', () => plis > 0);

            const before = offers.length;
            await pub.close();
            await until('an offer without the talker', () => offers.length > before);
            const last = offers[offers.length - 1].sdp;
            assert.equal((last.match(/a=inactive/g) || []).length, 2, last);
            const gone = (u) => u.participants.some((p) => p.identity === 'talker' && p.state === lk.ParticipantInfo_State.DISCONNECTED);
            while (!gone(await sub.next('update')));
        } finally {
            clearInterval(timer);
            closing = true;
            await chain;
            await Promise.all([pubPc.close(), subPc.close()]);
            await sub.close();
        }
    });
});

'use strict';
// The werift side of the media double: one publisher and one subscriber peer
// connection per participant, on loopback only, and the forwarding of each
// published track to every subscriber with picture-loss requests sent back.

const {
    RTCPeerConnection, RTCRtpCodecParameters, MediaStreamTrack, MediaStream, useNACK, usePLI, useFIR,
} = require('werift');

const LOOPBACK = '127.0.0.1';

const opus = () => new RTCRtpCodecParameters({
    mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111,
    parameters: 'minptime=10;useinbandfec=1',
});
const red = () => new RTCRtpCodecParameters({
    mimeType: 'audio/red', clockRate: 48000, channels: 2, payloadType: 63, parameters: '111/111',
});
const vp8 = () => new RTCRtpCodecParameters({
    mimeType: 'video/VP8', clockRate: 90000, payloadType: 96, rtcpFeedback: [useNACK(), usePLI(), useFIR()],
});
const rtx = () => new RTCRtpCodecParameters({
    mimeType: 'video/rtx', clockRate: 90000, payloadType: 97, parameters: 'apt=96',
});

// Like a real server, subscribers are offered more than Opus and VP8.
function makePeer(subscriber) {
    return new RTCPeerConnection({
        iceServers: [],
        iceAdditionalHostAddresses: [LOOPBACK],
        iceUseIpv6: false,
        codecs: subscriber ? { audio: [red(), opus()], video: [vp8(), rtx()] } : { audio: [opus()], video: [vp8()] },
    });
}

// A candidate line is usable when it is a loopback IPv4 one.
function isLoopbackCandidate(line) {
    return typeof line === 'string' && line.split(/\s+/)[4] === LOOPBACK;
}

// One published track on its way to the subscribers.
class Forward {
    constructor({ sid, kind, ownerSid, source, receiver }) {
        this.sid = sid;
        this.kind = kind;
        this.ownerSid = ownerSid;
        this.source = source;        // the publisher's MediaStreamTrack
        this.receiver = receiver;    // its RTCRtpReceiver (for PLI)
        this.rtp = 0;
        this.outputs = new Set();    // MediaStreamTracks of subscriber senders
        this.plis = 0;
        source.onReceiveRtp.subscribe((packet) => {
            this.rtp += 1;
            for (const out of this.outputs) out.writeRtp(packet.clone());
        });
    }

    // A new sending track for one subscriber; its sender's PLIs go upstream.
    output() {
        const track = new MediaStreamTrack({ kind: this.kind });
        this.outputs.add(track);
        return track;
    }

    bindSender(sender) {
        sender.onPictureLossIndication.subscribe(() => {
            this.plis += 1;
            if (this.source.ssrc !== undefined) this.receiver.sendRtcpPLI(this.source.ssrc).catch(() => {});
        });
    }

    drop(track) {
        this.outputs.delete(track);
    }
}

module.exports = { makePeer, isLoopbackCandidate, Forward, MediaStream, LOOPBACK };

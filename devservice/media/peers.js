'use strict';
// The werift side of the media double: one publisher and one subscriber peer
// connection per participant, with candidates on the double's host addresses
// only (loopback by default), and the forwarding of each published track to
// every subscriber with picture-loss requests sent back.

const {
    RTCPeerConnection, RTCRtpCodecParameters, MediaStreamTrack, MediaStream, useNACK, usePLI, useFIR,
} = require('werift');

const net = require('net');

const LOOPBACK = '127.0.0.1';

const isLoopback = (address) => address === '::1' || /^127\./.test(address);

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

// Like a real server, subscribers are offered more than Opus and VP8. werift
// gathers on the interfaces' addresses and on the loopback ones it is given.
function makePeer(subscriber, hosts = [LOOPBACK]) {
    return new RTCPeerConnection({
        iceServers: [],
        iceAdditionalHostAddresses: hosts.filter(isLoopback),
        iceUseIpv4: hosts.some((h) => net.isIPv4(h)),
        iceUseIpv6: hosts.some((h) => net.isIPv6(h)),
        codecs: subscriber ? { audio: [red(), opus()], video: [vp8(), rtx()] } : { audio: [opus()], video: [vp8()] },
    });
}

function candidateAddress(line) {
    return typeof line === 'string' ? line.split(/\s+/)[4] ?? '' : '';
}

// A local candidate is offered when it is on one of the hosts.
function isHostCandidate(hosts, line) {
    return hosts.includes(candidateAddress(line));
}

// A remote candidate is used when it can pair with a host: same family, and
// loopback only with loopback.
function isPairableCandidate(hosts, line) {
    const address = candidateAddress(line);
    const family = net.isIP(address);
    return family !== 0 && hosts.some((h) => net.isIP(h) === family && isLoopback(h) === isLoopback(address));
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

module.exports = { makePeer, isHostCandidate, isPairableCandidate, Forward, MediaStream, LOOPBACK };

'use strict';
// The werift side of the media double: one publisher and one subscriber peer
// connection per participant, with candidates on the double's host addresses
// only (loopback by default), and the forwarding of each published track to
// every subscriber with picture-loss requests sent back.

const {
    RTCPeerConnection, RTCRtpCodecParameters, MediaStreamTrack, MediaStream, DtlsClient, useNACK, usePLI, useFIR,
} = require('werift');
const { dropRepeatedHelloVerify } = require('./dtls_hello');

const net = require('net');

const LOOPBACK = '127.0.0.1';

// The double's peers take a repeated HelloVerifyRequest (dtls_hello.js).
dropRepeatedHelloVerify(DtlsClient);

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

// How many packets a subscriber's dropped video packets are kept for a NACK.
const HELD_PACKETS = 512;

// One published track on its way to the subscribers. A share of its video
// packets (videoLoss(), 0 to 1, spread evenly) is held back from each
// subscriber instead of sent, as if lost on the way; a NACK for one sends it
// then. Packets that were sent are resent from the sender's own history.
class Forward {
    constructor({ sid, kind, ownerSid, source, receiver, videoLoss = () => 0 }) {
        this.sid = sid;
        this.kind = kind;
        this.ownerSid = ownerSid;
        this.source = source;        // the publisher's MediaStreamTrack
        this.receiver = receiver;    // its RTCRtpReceiver (for PLI)
        this.videoLoss = videoLoss;
        this.rtp = 0;
        this.outputs = new Map();    // subscriber sender's MediaStreamTrack -> {share, held}
        this.plis = 0;
        this.dropped = 0;
        this.resent = 0;
        source.onReceiveRtp.subscribe((packet) => {
            this.rtp += 1;
            for (const [out, state] of this.outputs) {
                if (this.holdsBack(state, packet)) continue;
                out.writeRtp(packet.clone());
            }
        });
    }

    // True when the packet is to be lost for one subscriber; it is kept for
    // a NACK.
    holdsBack(state, packet) {
        const loss = this.kind === 'video' ? this.videoLoss() : 0;
        if (loss <= 0) return false;
        state.share += loss;
        if (state.share < 1) return false;
        state.share -= 1;
        state.held.set(packet.header.sequenceNumber, packet.clone());
        if (state.held.size > HELD_PACKETS) state.held.delete(state.held.keys().next().value);
        this.dropped += 1;
        return true;
    }

    // A new sending track for one subscriber.
    output() {
        const track = new MediaStreamTrack({ kind: this.kind });
        this.outputs.set(track, { share: 0, held: new Map() });
        return track;
    }

    // The sender of an output track: its PLIs go upstream, its NACKs fetch
    // what was held back from it.
    bindSender(sender, track) {
        sender.onPictureLossIndication.subscribe(() => {
            this.plis += 1;
            if (this.source.ssrc !== undefined) this.receiver.sendRtcpPLI(this.source.ssrc).catch(() => {});
        });
        sender.onGenericNack.subscribe((nack) => {
            const state = this.outputs.get(track);
            if (!state) return;
            for (const seq of nack.lost) {
                const packet = state.held.get((seq - (sender.seqOffset ?? 0)) & 0xFFFF);
                if (!packet) continue;
                state.held.delete(packet.header.sequenceNumber);
                this.resent += 1;
                track.writeRtp(packet);
            }
        });
    }

    drop(track) {
        this.outputs.delete(track);
    }
}

module.exports = { makePeer, isHostCandidate, isPairableCandidate, Forward, MediaStream, LOOPBACK };

'use strict';
// The system's own signalling coder against the generated protobuf code of
// @livekit/protocol, through tests/media/lk_codec_probe: every request kind
// we write must decode there, every response kind we read must come out as
// encoded there; fixed cases and seeded random ones.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const readline = require('readline');
const { mediaRequire } = require('../../devservice/harness');

const lk = mediaRequire('@livekit/protocol');
const PROBE = process.env.LK_CODEC_PROBE;
const RANDOM_ROUNDS = 200;

// A line filter process: ask(line) resolves to its next output line.
class Probe {
    constructor(file) {
        this.proc = spawn(file, [], { stdio: ['pipe', 'pipe', 'inherit'] });
        this.lines = [];
        this.waiting = [];
        readline.createInterface({ input: this.proc.stdout }).on('line', (l) => {
            const w = this.waiting.shift();
            if (w) w(l);
            else this.lines.push(l);
        });
    }

    read() {
        return this.lines.length ? Promise.resolve(this.lines.shift()) : new Promise((r) => this.waiting.push(r));
    }

    async ask(line) {
        this.proc.stdin.write(`${line}\n`);
        return this.read();
    }

    stop() {
        this.proc.stdin.end();
    }
}

// Mulberry32: a small seeded generator, so a failing round can be replayed.
function rng(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6D2B79F5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const ALPHABET = ['a', 'Z', '0', '-', '|', ' ', '"', '\\', '\n', 'é', 'ع', '😀', '\u0000'];
function text(r, max = 12) {
    let s = '';
    const n = Math.floor(r() * max);
    for (let i = 0; i < n; i++) s += ALPHABET[Math.floor(r() * ALPHABET.length)];
    return s;
}
const u32 = (r) => Math.floor(r() * 4294967296);
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');

function participant(r, local) {
    const tracks = Array.from({ length: Math.floor(r() * 3) }, () => new lk.TrackInfo({ sid: text(r), name: text(r) }));
    const withPermission = r() < 0.5;
    return {
        message: new lk.ParticipantInfo({
            sid: text(r), identity: text(r), state: Math.floor(r() * 4), tracks, metadata: text(r),
            permission: withPermission ? new lk.ParticipantPermission({ canPublish: r() < 0.5, canSubscribe: true }) : undefined,
        }),
        local,
    };
}

// What our reader must report for a ParticipantInfo.
function expectedParticipant({ message: p, local }) {
    return {
        local, sid: hex(p.sid), identity: hex(p.identity), state: p.state,
        // An empty sid is not on the wire at all.
        tracks: p.tracks.filter((t) => t.sid).map((t) => hex(t.sid)),
        hasPermission: p.permission !== undefined, canPublish: p.permission?.canPublish ?? false,
    };
}

// One random response of every handled kind, with what the reader must say.
function responses(r) {
    const local = participant(r, true);
    const others = [participant(r, false), participant(r, false)];
    const ice = [new lk.ICEServer({ urls: [text(r), text(r)], username: text(r), credential: text(r) })];
    const timeout = u32(r) | 0; // int32 of either sign: a negative one is ten bytes on the wire
    const interval = Math.floor(r() * 100);
    const sdp = text(r, 40);
    const id = u32(r);
    const init = text(r);
    const target = r() < 0.5 ? 0 : 1;
    const cid = text(r);
    const reason = 1 + Math.floor(r() * 3);
    const msg = text(r);
    return [
        [{ case: 'join', value: new lk.JoinResponse({
            room: new lk.Room({ name: text(r) }), participant: local.message,
            otherParticipants: others.map((o) => o.message), iceServers: ice, subscriberPrimary: r() < 0.5,
            pingTimeout: timeout, pingInterval: interval, serverVersion: text(r),
        }) }, (m) => ({
            kind: 'join', participants: [local, ...others].map(expectedParticipant),
            iceServers: ice.map((s) => ({ urls: s.urls.map(hex), username: hex(s.username), credential: hex(s.credential) })),
            // protobuf-es leaves out a false bool and a zero number.
            subscriberPrimary: m.value.subscriberPrimary ? true : null,
            pingTimeoutMs: timeout ? Math.min((timeout >>> 0) * 1000, 4294967295) : null,
            pingIntervalMs: interval ? interval * 1000 : null,
        })],
        [{ case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp, id }) },
            () => ({ kind: 'answer', sdp: hex(sdp) })],
        [{ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp, id }) },
            () => ({ kind: 'offer', sdp: hex(sdp), id })],
        [{ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: init, target }) },
            () => ({ kind: 'trickle', candidateInit: hex(init), target })],
        [{ case: 'update', value: new lk.ParticipantUpdate({ participants: others.map((o) => o.message) }) },
            () => ({ kind: 'update', participants: others.map(expectedParticipant) })],
        [{ case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid, track: new lk.TrackInfo({ sid: text(r) }) }) },
            () => ({ kind: 'trackPublished', cid: hex(cid) })],
        [{ case: 'leave', value: new lk.LeaveRequest({ reason: 1 }) }, () => ({ kind: 'leave' })],
        [{ case: 'requestResponse', value: new lk.RequestResponse({
            requestId: 7, reason, message: msg,
            request: { case: 'addTrack', value: new lk.AddTrackRequest({ cid }) },
        }) }, () => ({ kind: 'requestResponse', reason, message: hex(msg), requestField: 5, addTrack: true })],
        [{ case: 'requestResponse', value: new lk.RequestResponse({
            reason, message: msg, request: { case: 'trickle', value: new lk.TrickleRequest({ candidateInit: init }) },
        }) }, () => ({ kind: 'requestResponse', reason, message: hex(msg), requestField: 4, addTrack: false })],
        [{ case: 'pong', value: 5n }, null],
        [{ case: 'pongResp', value: new lk.Pong({ lastPingTimestamp: 5n, timestamp: 6n }) }, null],
    ];
}

describe('signalling coder against @livekit/protocol', { timeout: 60000 }, () => {
    let probe;
    before(() => {
        assert.ok(PROBE, 'LK_CODEC_PROBE names the probe program');
        probe = new Probe(PROBE);
    });
    after(() => probe.stop());

    it('reads every handled response kind, and skips the others', async () => {
        for (let seed = 1; seed <= RANDOM_ROUNDS; seed++) {
            for (const [message, expected] of responses(rng(seed))) {
                const bytes = new lk.SignalResponse({ message }).toBinary();
                const got = JSON.parse(await probe.ask(`response ${Buffer.from(bytes).toString('hex')}`));
                assert.deepEqual(got, expected ? [expected(message)] : [], `seed ${seed} ${message.case}`);
            }
        }
    });

    it('writes requests that decode to what was meant', async () => {
        for (let seed = 1; seed <= RANDOM_ROUNDS; seed++) {
            const r = rng(seed);
            const sdp = text(r, 40);
            const id = u32(r);
            const mids = Array.from({ length: Math.floor(r() * 3) }, (_, i) => [`m${i}${text(r, 3)}`, text(r)]);
            const cid = text(r);
            const width = Math.floor(r() * 4000) - 2;
            const height = Math.floor(r() * 4000);
            const now = Date.now() + Math.floor(r() * 1e9);
            const decode = async (line) => lk.SignalRequest.fromBinary(Buffer.from(await probe.ask(line), 'hex')).message;

            const offer = await decode(`offer ${JSON.stringify({ sdp, id, mids })}`);
            assert.equal(offer.case, 'offer');
            assert.deepEqual([offer.value.type, offer.value.sdp, offer.value.id], ['offer', sdp, id]);
            assert.deepEqual(offer.value.midToTrackId, Object.fromEntries(mids));
            const answer = await decode(`answer ${JSON.stringify({ sdp, id })}`);
            assert.deepEqual([answer.case, answer.value.type, answer.value.sdp, answer.value.id], ['answer', 'answer', sdp, id]);
            for (const target of [0, 1]) {
                const t = await decode(`trickle ${JSON.stringify({ candidateInit: sdp, target })}`);
                assert.deepEqual([t.case, t.value.candidateInit, t.value.target], ['trickle', sdp, target]);
            }
            for (const kind of [0, 1]) {
                const a = await decode(`addTrack ${JSON.stringify({ cid, kind, width, height })}`);
                assert.equal(a.case, 'addTrack');
                assert.deepEqual([a.value.cid, a.value.type, a.value.name, a.value.source, a.value.disableRed],
                    [cid, kind, kind ? 'camera' : 'microphone', kind ? 1 : 2, true]);
                // uint32 on the wire: a negative width arrives as its low 32 bits.
                assert.deepEqual([a.value.width, a.value.height], kind ? [width >>> 0, height] : [0, 0]);
            }
            const [ping, pingReq] = [await probe.ask(`ping ${JSON.stringify({ now })}`), await probe.read()];
            const p1 = lk.SignalRequest.fromBinary(Buffer.from(ping, 'hex')).message;
            const p2 = lk.SignalRequest.fromBinary(Buffer.from(pingReq, 'hex')).message;
            assert.deepEqual([p1.case, p1.value], ['ping', BigInt(now)]);
            assert.deepEqual([p2.case, p2.value.timestamp], ['pingReq', BigInt(now)]);
        }
    });
});

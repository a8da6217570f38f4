'use strict';
// The media-server double: the LiveKit signalling protocol (version 15) on a
// "/rtc" WebSocket, through the generated messages of @livekit/protocol, an
// SFU on werift behind it, and the test controls under /__test/media/.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { WebSocketServer } = require('ws');
const lk = require('@livekit/protocol');
const { makeToken, verifyToken } = require('./token');
const { makePeer, isHostCandidate, isPairableCandidate, Forward, MediaStream, LOOPBACK } = require('./peers');

const PROTOCOL = 15;
const DEFAULT_PING = { timeout: 15, interval: 5 };
const MAX_LOG = 5000;
const MAX_PAGE_REPORT = 256 * 1024;
const PAGE_FILE = path.join(__dirname, 'page.html');
const PAGE_TYPE = 'text/html; charset=utf-8';
const SCRIPT_TYPE = 'text/javascript; charset=utf-8';

const sid = (prefix) => `${prefix}_${crypto.randomBytes(6).toString('hex')}`;
const DISCONNECTED = lk.ParticipantInfo_State.DISCONNECTED;
const ACTIVE = lk.ParticipantInfo_State.ACTIVE;

// The JoinRequest of a v1 "join_request" parameter; null when missing, empty
// or unreadable.
function readJoinRequest(text) {
    try {
        const wrapped = lk.WrappedJoinRequest.fromBinary(Buffer.from(text ?? '', 'base64url'));
        let bytes = wrapped.joinRequest;
        if (!bytes.length) return null;
        if (wrapped.compression === lk.WrappedJoinRequest_Compression.GZIP) bytes = zlib.gunzipSync(bytes);
        return lk.JoinRequest.fromBinary(new Uint8Array(bytes));
    } catch {
        return null;
    }
}

// livekit-client's browser bundle for the test page; 404 without the package.
function pageScript() {
    try {
        const file = require.resolve('livekit-client');
        return { status: 200, type: SCRIPT_TYPE, bytes: fs.readFileSync(file) };
    } catch {
        return { status: 404, json: { ok: false, error: 'livekit-client-missing' } };
    }
}

class Participant {
    constructor(double, ws, claims) {
        this.double = double;
        this.ws = ws;
        this.sid = sid('PA');
        this.identity = claims.sub;
        this.name = claims.name || claims.sub;
        this.room = claims.video.room;
        this.canPublish = claims.video.canPublish !== false;
        this.silent = false;
        this.joinedAt = 0;
        this.gone = false;
        this.pending = new Map();     // cid -> TrackInfo (AddTrack accepted, no media yet)
        this.published = new Map();   // track sid -> {info, forward}
        this.midToTrackId = new Map();
        this.subscriptions = new Map(); // forward sid -> {transceiver, track, forward}
        this.pub = null;
        this.sub = null;
        this.pubQueue = [];
        this.subQueue = [];
        this.subOfferId = 0;
        this.negotiating = false;
        this.renegotiate = false;
        this.answers = 0;
    }

    send(message) {
        if (this.silent || this.gone || this.ws.readyState !== 1) return;
        this.ws.send(new lk.SignalResponse({ message }).toBinary());
    }

    info() {
        return new lk.ParticipantInfo({
            sid: this.sid, identity: this.identity, name: this.name, state: this.gone ? DISCONNECTED : ACTIVE,
            tracks: [...this.published.values()].map((p) => p.info),
            permission: new lk.ParticipantPermission({ canPublish: this.canPublish, canSubscribe: true }),
            joinedAt: BigInt(Math.floor(this.joinedAt / 1000)),
        });
    }

    // The publisher and subscriber peers, made on first use.
    peer(target) {
        const subscriber = target === lk.SignalTarget.SUBSCRIBER;
        const key = subscriber ? 'sub' : 'pub';
        if (this[key]) return this[key];
        const hosts = this.double.hosts;
        const pc = makePeer(subscriber, hosts);
        this[key] = pc;
        pc.onIceCandidate.subscribe((c) => {
            if (!c || !isHostCandidate(hosts, c.candidate)) return;
            const init = JSON.stringify({ candidate: c.candidate, sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex });
            this.send({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: init, target }) });
        });
        if (!subscriber) pc.onTrack.subscribe((track) => this.onPublisherTrack(track));
        return pc;
    }

    onPublisherTrack(track) {
        const transceiver = this.pub.getTransceivers().find((t) => t.receiver.tracks.includes(track));
        if (!transceiver) return;
        // A client that sends no mid_to_track_id names the track by its msid.
        const cid = this.midToTrackId.get(transceiver.mid) ?? transceiver.receiver.remoteTrackId ?? track.id;
        const info = this.pending.get(cid);
        if (!info) return;
        this.pending.delete(cid);
        const forward = new Forward({
            sid: info.sid, kind: track.kind, ownerSid: this.sid, source: track, receiver: transceiver.receiver,
            videoLoss: () => this.double.videoLoss,
        });
        forward.mid = transceiver.mid;
        forward.cid = cid;
        this.published.set(info.sid, { info, forward });
        this.double.onPublished(this, forward);
    }

    async onRequest(request) {
        const { case: kind, value } = request.message;
        switch (kind) {
        case 'addTrack': return this.onAddTrack(value);
        case 'offer': return this.onOffer(value);
        case 'answer': return this.onAnswer(value);
        case 'trickle': return this.onTrickle(value);
        case 'leave': return this.double.remove(this, false);
        case 'ping':
            return this.send({ case: 'pong', value: value });
        case 'pingReq':
            return this.send({
                case: 'pongResp',
                value: new lk.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }),
            });
        default:
            return undefined;
        }
    }

    onAddTrack(req) {
        const rejectAll = !this.canPublish;
        const rejection = rejectAll ? {} : this.double.takeRejection(this.identity);
        if (rejection) {
            this.send({
                case: 'requestResponse',
                value: new lk.RequestResponse({
                    reason: lk.RequestResponse_Reason.NOT_ALLOWED,
                    message: rejectAll ? 'does not have permission to publish' : 'rejected by test',
                    request: { case: 'addTrack', value: req },
                }),
            });
            if (rejection.regrant) this.double.broadcast(this, true);
            return;
        }
        const info = new lk.TrackInfo({
            sid: sid('TR'), type: req.type, name: req.name, source: req.source, width: req.width,
            height: req.height, mimeType: req.type === lk.TrackType.VIDEO ? 'video/VP8' : 'audio/opus',
        });
        this.pending.set(req.cid, info);
        this.send({ case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid: req.cid, track: info }) });
    }

    async onOffer(desc) {
        for (const [mid, trackId] of Object.entries(desc.midToTrackId)) this.midToTrackId.set(mid, trackId);
        const pc = this.peer(lk.SignalTarget.PUBLISHER);
        await pc.setRemoteDescription({ type: 'offer', sdp: desc.sdp });
        await this.flush(pc, this.pubQueue);
        await pc.setLocalDescription(await pc.createAnswer());
        this.send({
            case: 'answer',
            value: new lk.SessionDescription({ type: 'answer', sdp: pc.localDescription.sdp, id: desc.id }),
        });
    }

    // A refused answer still ends the exchange, so later changes are offered.
    async onAnswer(desc) {
        if (!this.sub || !this.negotiating) return;
        try {
            await this.sub.setRemoteDescription({ type: 'answer', sdp: desc.sdp });
            this.answers += 1;
            await this.flush(this.sub, this.subQueue);
        } finally {
            this.negotiating = false;
            if (this.renegotiate) this.negotiate();
        }
    }

    async onTrickle(req) {
        let init;
        try {
            init = JSON.parse(req.candidateInit);
        } catch {
            return;
        }
        if (!init || !isPairableCandidate(this.double.hosts, init.candidate)) return;
        const subscriber = req.target === lk.SignalTarget.SUBSCRIBER;
        const pc = subscriber ? this.sub : this.pub;
        const queue = subscriber ? this.subQueue : this.pubQueue;
        if (pc && pc.remoteDescription) await pc.addIceCandidate(init).catch(() => {});
        else queue.push(init);
    }

    async flush(pc, queue) {
        for (const init of queue.splice(0)) await pc.addIceCandidate(init).catch(() => {});
    }

    // Like a real server whose subscriber connection is the primary one, the
    // subscriber is offered at once, with the server's data channels. Only to
    // a browser's SDK: werift can take neither an answer that refuses the
    // data channels (as a client without them does) nor one that moves the
    // bundle away from them, so other clients get their first offer with
    // their first subscription, as before.
    openSubscriber() {
        const sdk = this.joinRequest ? this.joinRequest.clientInfo?.sdk : this.query.sdk;
        if (sdk !== lk.ClientInfo_SDK.JS && sdk !== 'js') return;
        const pc = this.peer(lk.SignalTarget.SUBSCRIBER);
        pc.createDataChannel('_reliable', { ordered: true });
        pc.createDataChannel('_lossy', { ordered: false, maxRetransmits: 0 });
        this.negotiate();
    }

    subscribe(forward) {
        const pc = this.peer(lk.SignalTarget.SUBSCRIBER);
        const track = forward.output();
        const stream = new MediaStream({ id: `${forward.ownerSid}|${forward.sid}` });
        const transceiver = pc.addTransceiver(track, { direction: 'sendonly', streams: [stream] });
        transceiver.sender.trackId = forward.sid;
        forward.bindSender(transceiver.sender, track);
        this.subscriptions.set(forward.sid, { transceiver, track, forward });
        this.negotiate();
    }

    unsubscribe(forwardSid) {
        const s = this.subscriptions.get(forwardSid);
        if (!s) return;
        this.subscriptions.delete(forwardSid);
        s.forward.drop(s.track);
        s.transceiver.setDirection('inactive');
        this.negotiate();
    }

    // One subscriber offer at a time; a change while one is out makes another.
    negotiate() {
        if (this.gone || !this.sub) return;
        if (this.negotiating) {
            this.renegotiate = true;
            return;
        }
        this.negotiating = true;
        this.renegotiate = false;
        this.offer().catch((err) => {
            if (!this.gone) process.stderr.write(`media: subscriber offer of ${this.identity}: ${err.message}\n`);
        });
    }

    async offer() {
        await this.sub.setLocalDescription(await this.sub.createOffer());
        this.subOfferId += 1;
        let { sdp } = this.sub.localDescription;
        if (this.double.takeBrokenSubscriber(this.identity)) {
            sdp = sdp.replace(/^(a=fingerprint:\S+ )(.*)$/gm, (_, head, hex) => head + hex.replace(/[0-9A-F]/gi, '0'));
        }
        this.send({ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp, id: this.subOfferId }) });
    }

    close() {
        this.gone = true;
        for (const s of this.subscriptions.values()) s.forward.drop(s.track);
        this.subscriptions.clear();
        for (const pc of [this.pub, this.sub]) if (pc) pc.close().catch(() => {});
        try {
            this.ws.close();
        } catch {
            // already closed
        }
    }

    state() {
        return {
            sid: this.sid, identity: this.identity, room: this.room, canPublish: this.canPublish,
            signalPath: this.joinRequest ? 'v1' : 'v0', joined: this.joinedAt > 0, silent: this.silent,
            subscriberOffers: this.subOfferId, subscriberAnswers: this.answers,
            midToTrackId: Object.fromEntries(this.midToTrackId),
            tracks: [...this.published.values()].map(({ info, forward }) => ({
                sid: info.sid, cid: forward.cid, mid: forward.mid, kind: forward.kind, name: info.name,
                width: info.width, height: info.height, rtp: forward.rtp, plis: forward.plis,
                dropped: forward.dropped, resent: forward.resent,
            })),
            subscriptions: [...this.subscriptions.values()].map((s) => ({
                track: s.forward.sid, mid: s.transceiver.mid, kind: s.forward.kind,
            })),
            publisherState: this.pub?.connectionState ?? '', subscriberState: this.sub?.connectionState ?? '',
        };
    }
}

// ICE servers as the control "ice-servers" takes them, for the join reply.
function iceServerList(servers) {
    return servers.map((s) => ({
        urls: [].concat(s.urls ?? []), username: s.username ?? '', credential: s.credential ?? '',
    }));
}

class MediaDouble {
    // urlOf(): the ws:// or wss:// base URL of the listener; publishOf(identity):
    // the publish permission a new session of that identity starts with, or
    // undefined to take the token's; hosts: the addresses of the peers'
    // candidates; iceServers: those of the join reply after each reset.
    constructor({ urlOf, publishOf = () => undefined, hosts = [LOOPBACK], iceServers = [] }) {
        this.urlOf = urlOf;
        this.publishOf = publishOf;
        this.hosts = hosts;
        this.startIceServers = iceServers;
        this.wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });
        // identity -> the test page's last report; kept by reset, as the page
        // outlives the tests that reset the double.
        this.pageReports = {};
        this.reset();
    }

    reset() {
        for (const p of this.participants?.values() ?? []) p.close();
        this.participants = new Map(); // identity -> Participant
        this.log = [];
        this.neverJoin = false;
        this.rejections = [];           // {identity ('' for anyone), regrant}: whose next AddTrack fails
        this.brokenSubscribers = [];    // identities ('' for anyone) whose next subscriber offer cannot connect
        this.ping = { ...DEFAULT_PING };
        this.videoLoss = 0;               // share of video packets held back from subscribers
        this.iceServers = iceServerList(this.startIceServers);
    }

    // An HTTP upgrade for /rtc: a valid token gets a session, anything else 401.
    // The v1 path ("/rtc/v1") carries its options in "join_request" instead,
    // a WrappedJoinRequest in URL-safe base64; one that cannot be read gets 400.
    upgrade(req, socket, head) {
        const url = new URL(req.url, 'http://127.0.0.1');
        const route = url.pathname.replace(/\/+$/, '');
        if (route !== '/rtc' && route !== '/rtc/v1') return false;
        const claims = verifyToken(url.searchParams.get('access_token'));
        if (!claims) {
            socket.end('HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
            return true;
        }
        const joinRequest = route === '/rtc/v1' ? readJoinRequest(url.searchParams.get('join_request')) : null;
        if (route === '/rtc/v1' && !joinRequest) {
            socket.end('HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
            return true;
        }
        this.wss.handleUpgrade(req, socket, head, (ws) => this.open(ws, claims, url, joinRequest));
        return true;
    }

    open(ws, claims, url, joinRequest) {
        const p = new Participant(this, ws, claims);
        const canPublish = this.publishOf(p.identity);
        if (typeof canPublish === 'boolean') p.canPublish = canPublish;
        p.query = Object.fromEntries(url.searchParams);
        delete p.query.access_token;
        delete p.query.join_request;
        p.joinRequest = joinRequest;
        const old = this.participants.get(p.identity);
        if (old) this.remove(old, true);
        this.participants.set(p.identity, p);
        ws.on('message', (data, isBinary) => {
            if (!isBinary || p.gone) return;
            let request;
            try {
                request = lk.SignalRequest.fromBinary(new Uint8Array(data));
            } catch (err) {
                this.record(p, { error: String(err.message) });
                return;
            }
            this.record(p, request.toJson());
            p.onRequest(request).catch((err) => process.stderr.write(`media: ${err.stack}\n`));
        });
        ws.on('close', () => { if (!p.gone && this.participants.get(p.identity) === p) this.remove(p, false); });
        ws.on('error', () => {});
        if (!this.neverJoin) this.join(p);
    }

    // A publisher offer sent with a v1 join is answered once the join is out.
    async joinOffer(p) {
        const offer = p.joinRequest?.publisherOffer;
        if (offer) await p.onOffer(offer);
    }

    join(p) {
        const others = this.roomOf(p).filter((o) => o !== p);
        p.joinedAt = Date.now();
        p.send({
            case: 'join',
            value: new lk.JoinResponse({
                room: new lk.Room({ sid: `RM_${p.room}`, name: p.room }),
                participant: p.info(),
                otherParticipants: others.map((o) => o.info()),
                serverVersion: '1.9.0',
                iceServers: this.iceServers.map((s) => new lk.ICEServer(s)),
                subscriberPrimary: true,
                pingTimeout: this.ping.timeout,
                pingInterval: this.ping.interval,
                serverInfo: new lk.ServerInfo({ version: '1.9.0', protocol: PROTOCOL }),
            }),
        });
        this.broadcast(p);
        p.openSubscriber();
        for (const o of others) for (const { forward } of o.published.values()) p.subscribe(forward);
        this.joinOffer(p).catch((err) => process.stderr.write(`media: join offer of ${p.identity}: ${err.message}\n`));
    }

    roomOf(p) {
        return [...this.participants.values()].filter((o) => o.room === p.room && !o.gone);
    }

    // Tells the others of p's room (and p itself, with `self`) about p.
    broadcast(p, self = false) {
        const update = new lk.ParticipantUpdate({ participants: [p.info()] });
        for (const o of this.roomOf(p)) {
            if ((o !== p || self) && o.joinedAt) o.send({ case: 'update', value: update });
        }
    }

    onPublished(p, forward) {
        this.broadcast(p);
        for (const o of this.roomOf(p)) if (o !== p && o.joinedAt) o.subscribe(forward);
    }

    remove(p, kicked) {
        if (kicked) {
            p.send({ case: 'leave', value: new lk.LeaveRequest({ reason: lk.DisconnectReason.DUPLICATE_IDENTITY }) });
        }
        const room = this.roomOf(p);
        p.close();
        if (this.participants.get(p.identity) === p) this.participants.delete(p.identity);
        for (const o of room) {
            if (o === p) continue;
            for (const trackSid of p.published.keys()) o.unsubscribe(trackSid);
        }
        const update = new lk.ParticipantUpdate({ participants: [p.info()] });
        for (const o of room) if (o !== p && o.joinedAt) o.send({ case: 'update', value: update });
    }

    // The rejection waiting for identity's next AddTrack, taken; null when none.
    takeRejection(identity) {
        const i = this.rejections.findIndex((r) => r.identity === '' || r.identity === identity);
        return i < 0 ? null : this.rejections.splice(i, 1)[0];
    }

    // True, once, when identity's next subscriber offer is to carry a wrong
    // DTLS fingerprint.
    takeBrokenSubscriber(identity) {
        const i = this.brokenSubscribers.findIndex((b) => b === '' || b === identity);
        if (i >= 0) this.brokenSubscribers.splice(i, 1);
        return i >= 0;
    }

    record(p, request) {
        if (this.log.length >= MAX_LOG) this.log.shift();
        this.log.push({ at: Date.now(), identity: p.identity, afterJoin: p.joinedAt > 0, request });
    }

    // {url, token} for a session of `identity` in `room` (makeToken's spec).
    issue(spec) {
        return { url: this.urlOf(), token: makeToken(spec) };
    }

    // Changes a connected identity's publish permission and tells the room;
    // nothing when it is not connected or the permission is unchanged.
    setPublish(identity, canPublish) {
        const p = this.participants.get(identity);
        if (!p || p.canPublish === canPublish) return;
        p.canPublish = canPublish;
        this.broadcast(p, true);
    }

    // The routes under /__test/media/; answers {status, json}, or {status,
    // type, bytes} for the test page and its script.
    control(method, name, body) {
        const bad = (error) => ({ status: 400, json: { ok: false, error } });
        const ok = (more = {}) => ({ status: 200, json: { ok: true, ...more } });
        if (method === 'GET' && name === 'state') {
            return ok({ participants: [...this.participants.values()].map((p) => p.state()) });
        }
        if (method === 'GET' && name === 'log') return ok({ requests: this.log });
        if (method === 'GET' && name === 'page') {
            return { status: 200, type: PAGE_TYPE, bytes: fs.readFileSync(PAGE_FILE) };
        }
        if (method === 'GET' && name === 'livekit-client.js') return pageScript();
        if (method === 'GET' && name === 'page-reports') return ok({ reports: this.pageReports });
        if (method !== 'POST') return { status: 404, json: { ok: false, error: 'not-found' } };
        let spec;
        try {
            spec = body ? JSON.parse(body) : {};
        } catch {
            return bad('bad-json');
        }
        if (!spec || typeof spec !== 'object') return bad('bad-json');
        const who = () => this.participants.get(spec.identity);
        switch (name) {
        case 'token': {
            if (typeof spec.identity !== 'string' || !spec.identity) return bad('bad-identity');
            return ok(this.issue({
                identity: spec.identity, room: spec.room || 'demo', canPublish: spec.canPublish !== false,
                ttlSeconds: Number.isFinite(spec.ttlSeconds) ? spec.ttlSeconds : 3600, name: spec.name,
            }));
        }
        case 'permission': {
            const p = who();
            if (!p || typeof spec.canPublish !== 'boolean') return bad('bad-permission');
            this.setPublish(p.identity, spec.canPublish);
            return ok();
        }
        case 'reject-add-track':
            this.rejections.push({
                identity: typeof spec.identity === 'string' ? spec.identity : '', regrant: spec.regrant === true,
            });
            return ok();
        case 'break-subscriber':
            this.brokenSubscribers.push(typeof spec.identity === 'string' ? spec.identity : '');
            return ok();
        case 'leave': {
            const p = who();
            if (!p) return bad('bad-identity');
            p.send({ case: 'leave', value: new lk.LeaveRequest({ reason: lk.DisconnectReason.SERVER_SHUTDOWN }) });
            this.remove(p, false);
            return ok();
        }
        case 'silent': {
            const p = who();
            if (!p) return bad('bad-identity');
            p.silent = spec.silent !== false;
            return ok();
        }
        case 'never-join':
            this.neverJoin = spec.on !== false;
            return ok();
        case 'drop': {
            const p = who();
            if (!p) return bad('bad-identity');
            p.ws.terminate();
            return ok();
        }
        case 'ping':
            if (!Number.isInteger(spec.timeout) || !Number.isInteger(spec.interval)) return bad('bad-ping');
            this.ping = { timeout: spec.timeout, interval: spec.interval };
            return ok();
        case 'video-loss':
            if (typeof spec.share !== 'number' || !(spec.share >= 0 && spec.share <= 1)) return bad('bad-video-loss');
            this.videoLoss = spec.share;
            return ok();
        case 'ice-servers':
            if (!Array.isArray(spec.servers)) return bad('bad-ice-servers');
            this.iceServers = iceServerList(spec.servers);
            return ok();
        case 'page-report':
            if (typeof spec.identity !== 'string' || !spec.identity) return bad('bad-identity');
            if (body.length > MAX_PAGE_REPORT) return bad('too-large');
            this.pageReports[spec.identity] = { ...spec, at: Date.now() };
            return ok();
        case 'reset':
            this.reset();
            return ok();
        default:
            return { status: 404, json: { ok: false, error: 'not-found' } };
        }
    }
}

module.exports = { MediaDouble, PROTOCOL };

'use strict';
// The dev service's listener: HTTP/1.1 with keep-alive, optionally TLS, that
// routes /__test/ to the test control and everything else to the scripts or
// the room API.

const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');
const { RoomService } = require('./rooms');
const { TestControl, sendScripted } = require('./control');

const CONTROL_PREFIX = '/__test/';
const MAX_REQUEST_BYTES = 64 * 1024 * 1024;
const KEEP_ALIVE_MS = 15000;
const TLS_HANDSHAKE_BYTE = 0x16;
const MEDIA_CONTROL_PREFIX = '/__test/media/';

// The media-server double needs the npm packages that scripts/setup installs
// (found through NODE_PATH); without them the service runs without "/rtc".
function hasMediaPackages() {
    try {
        for (const name of ['ws', 'werift', '@livekit/protocol']) require.resolve(name);
        return true;
    } catch {
        return false;
    }
}

function sendJson(res, status, json) {
    const body = Buffer.from(JSON.stringify(json));
    res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length });
    res.end(body);
}

function sendBytes(res, status, type, bytes) {
    res.writeHead(status, { 'Content-Type': type, 'Content-Length': bytes.length });
    res.end(bytes);
}

class DevService {
    // tlsFiles: {key, cert} paths for https, or null for plain http; host:
    // the numeric address to listen on; mediaHosts and iceServers: the media
    // double's (./media/double.js).
    constructor({ tlsFiles = null, verbose = false, host = '127.0.0.1', mediaHosts = [host], iceServers = [] } = {}) {
        this.verbose = verbose;
        this.host = host;
        this.mediaHosts = mediaHosts;
        this.iceServers = iceServers;
        this.api = new RoomService({ media: () => this.media, loadedMedia: () => this.mediaDouble });
        this.control = new TestControl({
            resetState: () => {
                this.api.reset();
                this.mediaDouble?.reset();
            },
            closeIdle: () => this.closeIdleConnections(),
            setGate: (roomKey, pending, outcome) => this.api.setGate(roomKey, pending, outcome),
            expire: (spec) => this.api.expire(spec),
            injectEvent: (spec) => this.api.injectEvent(spec),
            setVoice: (spec) => this.api.setVoice(spec),
            setUser: (spec) => this.api.setUser(spec),
            setRoom: (spec) => this.api.setRoom(spec),
            setVoiceService: (spec) => this.api.setVoiceService(spec),
            store: () => ({ ...this.api.manageApi.store(), profiles: this.api.profileEditApi.store() }),
            seed: (spec) => this.api.manageApi.seed(spec),
        });
        // Open connections: socket -> {id, busy (requests without a finished reply)}.
        this.connections = new Map();
        this.nextConnectionId = 1;
        this.secure = !!tlsFiles;

        this.httpServer = http.createServer((req, res) => this.onRequest(req, res, false));
        if (tlsFiles) {
            this.tlsServer = https.createServer({
                key: fs.readFileSync(tlsFiles.key),
                cert: fs.readFileSync(tlsFiles.cert),
                minVersion: 'TLSv1.2',
            }, (req, res) => this.onRequest(req, res, true));
            this.front = net.createServer((socket) => this.route(socket));
        } else {
            this.front = this.httpServer;
        }
        this.httpServer.on('connection', (socket) => this.track(socket));
        this.tlsServer?.on('secureConnection', (socket) => this.track(socket));
        this.httpServer.keepAliveTimeout = KEEP_ALIVE_MS;
        this.mediaDouble = null;
        if (hasMediaPackages()) {
            this.httpServer.on('upgrade', (req, socket, head) => this.onUpgrade(req, socket, head, false));
            this.tlsServer?.on('upgrade', (req, socket, head) => this.onUpgrade(req, socket, head, true));
        }
        if (this.tlsServer) this.tlsServer.keepAliveTimeout = KEEP_ALIVE_MS;
    }

    track(socket) {
        this.connections.set(socket, { id: this.nextConnectionId++, busy: 0 });
        socket.once('close', () => this.connections.delete(socket));
    }

    // Destroys the connections that wait for a next request.
    closeIdleConnections() {
        for (const [socket, state] of this.connections) if (state.busy === 0) socket.destroy();
    }

    // Hands a new connection to the TLS or the plain server by its first byte.
    // The TLS socket reads the byte back from the buffer itself; the plain
    // server gets it as a data event once the socket flows again.
    route(socket) {
        socket.on('error', () => socket.destroy());
        socket.once('data', (first) => {
            socket.pause();
            socket.unshift(first);
            if (first[0] === TLS_HANDSHAKE_BYTE) {
                this.tlsServer.emit('connection', socket);
            } else {
                this.httpServer.emit('connection', socket);
                socket.resume();
            }
        });
    }

    // The media double, loaded on first use (its packages take a while to
    // load, and most tests never need them); null without its packages.
    get media() {
        if (!this.mediaDouble && hasMediaPackages()) {
            const { MediaDouble } = require('./media/double');
            this.mediaDouble = new MediaDouble({
                urlOf: () => `${this.secure ? 'wss' : 'ws'}://${this.hostText()}:${this.front.address().port}`,
                publishOf: (identity) => this.api.voiceApi.publishOf(identity),
                hosts: this.mediaHosts,
                iceServers: this.iceServers,
            });
        }
        return this.mediaDouble;
    }

    // A WebSocket upgrade: "/rtc" of the media double, over TLS in https mode.
    onUpgrade(req, socket, head, secure) {
        socket.on('error', () => socket.destroy());
        if (this.secure === secure && this.media.upgrade(req, socket, head)) return;
        socket.end('HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
    }

    // The listening address as a URL writes it.
    hostText() {
        return this.host.includes(':') ? `[${this.host}]` : this.host;
    }

    // Starts listening on the host address; resolves to the port.
    listen(port = 0) {
        return new Promise((resolve, reject) => {
            this.front.once('error', reject);
            this.front.listen(port, this.host, () => resolve(this.front.address().port));
        });
    }

    onRequest(req, res, secure) {
        const connection = this.connections.get(req.socket);
        if (connection) {
            connection.busy += 1;
            res.once('close', () => { connection.busy -= 1; });
        }
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > MAX_REQUEST_BYTES) {
                req.socket.destroy();
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => {
            this.dispatch(req, res, secure, Buffer.concat(chunks)).catch((err) => {
                process.stderr.write(`devservice: ${err.stack}\n`);
                if (!res.headersSent) sendJson(res, 500, { ok: false, error: 'internal-error' });
                else req.socket.destroy();
            });
        });
    }

    // body: the request's bytes.
    async dispatch(req, res, secure, body) {
        const url = new URL(req.url, 'http://127.0.0.1');
        if (url.pathname.startsWith(MEDIA_CONTROL_PREFIX)) {
            const name = url.pathname.slice(MEDIA_CONTROL_PREFIX.length);
            const answer = this.media ? this.media.control(req.method, name, body.toString('utf8'))
                : { status: 503, json: { ok: false, error: 'media-double-missing' } };
            if (answer.bytes) sendBytes(res, answer.status, answer.type, answer.bytes);
            else sendJson(res, answer.status, answer.json);
            return;
        }
        if (url.pathname.startsWith(CONTROL_PREFIX)) {
            const answer = this.control.handle(req.method, url.pathname, body.toString('utf8'));
            sendJson(res, answer.status, answer.json);
            return;
        }
        this.control.record({
            method: req.method, path: req.url, headers: { ...req.headers }, body: body.toString('utf8'),
            bytes: body.length,
            connection: this.connections.get(req.socket)?.id ?? 0, tls: secure, at: Date.now(),
        });
        if (this.verbose) {
            res.on('finish', () => process.stderr.write(`${req.method} ${req.url} -> ${res.statusCode}\n`));
        }
        if (this.secure && !secure) {
            sendJson(res, 400, { ok: false, error: 'https-required' });
            return;
        }
        const script = this.control.takeScript(req.method, url.pathname);
        if (script) {
            await sendScripted(req, res, script);
            return;
        }
        const answer = this.api.handle(req.method, url.pathname, url.searchParams, body, req.headers);
        if (!answer) sendJson(res, 404, { ok: false, error: 'not-found' });
        else if (answer.bytes) sendBytes(res, answer.status, answer.type, answer.bytes);
        else sendJson(res, answer.status, answer.json);
    }
}

module.exports = { DevService };

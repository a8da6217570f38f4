'use strict';
// Test harness: starts the dev service as its own process and talks to it.

const { spawn } = require('child_process');
const Module = require('module');
const { createRequire } = Module;
const os = require('os');
const http = require('http');
const https = require('https');
const net = require('net');
const path = require('path');

const SCRIPT = path.resolve(__dirname, '..', 'scripts', 'devservice');
const START_TIMEOUT_MS = 20000;
const MEDIA_LOAD_TIMEOUT_MS = 60000;
// The npm packages of the media double, as scripts/setup installs them.
const MEDIA_MODULES = path.join(process.env.ZUNA_CACHE || path.join(os.homedir(), '.cache', 'zuna'), 'media-npm');
const mediaRequire = createRequire(path.join(MEDIA_MODULES, 'index.js'));

// A module of the media double (a path relative to devservice/) loaded in
// the test's own process: its packages are found as scripts/devservice
// finds them, through NODE_PATH.
function requireMediaDouble(file) {
    const modules = path.join(MEDIA_MODULES, 'node_modules');
    const paths = (process.env.NODE_PATH || '').split(path.delimiter).filter(Boolean);
    if (!paths.includes(modules)) {
        process.env.NODE_PATH = [modules, ...paths].join(path.delimiter);
        Module._initPaths();
    }
    return require(path.join(__dirname, file));
}

// Runs scripts/devservice with args and waits for its first `lines` lines of
// output. Resolves to {url, port, lines, proc, output(), stop()}.
function startService(args = [], lines = 1) {
    return new Promise((resolve, reject) => {
        const proc = spawn(SCRIPT, args, { stdio: ['ignore', 'pipe', 'pipe'] });
        let out = '';
        let err = '';
        const timer = setTimeout(() => {
            proc.kill('SIGKILL');
            reject(new Error(`devservice did not start: ${err}`));
        }, START_TIMEOUT_MS);
        proc.stderr.on('data', (d) => { err += d; });
        proc.stdout.on('data', (d) => {
            out += d;
            const got = out.split('\n');
            if (got.length <= lines) return;
            clearTimeout(timer);
            const url = got[0];
            const stop = () => new Promise((done) => {
                if (proc.exitCode !== null || proc.signalCode !== null) return done();
                proc.once('exit', () => done());
                proc.kill('SIGTERM');
            });
            const port = Number(new URL(url).port);
            resolve({ url, port, lines: got.slice(0, lines), proc, output: () => out, stop });
        });
        proc.once('exit', (code) => {
            clearTimeout(timer);
            reject(new Error(`devservice exited with ${code}: ${err}`));
        });
    });
}

// One HTTP(S) exchange. opts: method, headers, body (a Buffer sent as it is,
// a string, or an object sent as JSON), agent, ca, servername. Resolves to
// {status, headers, text, bytes, json, socket}; rejects on a transport error.
function request(base, pathAndQuery, opts = {}) {
    const url = new URL(pathAndQuery, base);
    const lib = url.protocol === 'https:' ? https : http;
    const body = opts.body === undefined ? null : Buffer.isBuffer(opts.body) ? opts.body
        : Buffer.from(typeof opts.body === 'string' ? opts.body : JSON.stringify(opts.body));
    return new Promise((resolve, reject) => {
        const req = lib.request(url, {
            method: opts.method || (body ? 'POST' : 'GET'),
            headers: { ...(body ? { 'Content-Type': 'application/json', 'Content-Length': body.length } : {}),
                ...opts.headers },
            agent: opts.agent || false,
            ca: opts.ca,
            timeout: opts.timeout || 10000,
        }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('error', reject);
            res.on('end', () => {
                const bytes = Buffer.concat(chunks);
                const text = bytes.toString('utf8');
                let json;
                try {
                    json = JSON.parse(text);
                } catch {
                    json = undefined;
                }
                resolve({ status: res.statusCode, headers: res.headers, text, bytes, json, socket: res.socket });
            });
        });
        req.on('timeout', () => req.destroy(new Error('timeout')));
        req.on('error', reject);
        req.end(body);
    });
}

// Writes raw request text to the port and collects what comes back until
// `until(text)` holds or the server closes. Resolves to {text, closed}.
function rawExchange(port, requestText, until = () => false, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1');
        const chunks = [];
        let finished = false;
        const finish = (closed) => {
            if (finished) return;
            finished = true;
            clearTimeout(timer);
            socket.destroy();
            resolve({ text: Buffer.concat(chunks).toString('latin1'), closed });
        };
        const timer = setTimeout(() => {
            socket.destroy();
            reject(new Error(`no complete reply: ${JSON.stringify(Buffer.concat(chunks).toString('latin1'))}`));
        }, timeoutMs);
        socket.on('data', (d) => {
            chunks.push(d);
            if (until(Buffer.concat(chunks).toString('latin1'))) finish(false);
        });
        socket.on('end', () => finish(true));
        socket.on('close', () => finish(true));
        socket.on('error', (e) => {
            if (!finished) {
                clearTimeout(timer);
                finished = true;
                reject(e);
            }
        });
        socket.write(requestText);
    });
}

function getRequest(pathAndQuery) {
    return `GET ${pathAndQuery} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`;
}

// Waits until the service's media double has loaded its packages (on its
// first use; slow on a busy machine), so that later requests meet the usual
// time-out. opts: request options (ca for https).
async function mediaLoaded(svc, opts = {}) {
    const res = await request(svc.url, '/__test/media/state', { ...opts, timeout: MEDIA_LOAD_TIMEOUT_MS });
    if (res.status !== 200) throw new Error(`media double: status ${res.status}`);
}

module.exports = {
    startService, mediaLoaded, request, rawExchange, getRequest, mediaRequire, requireMediaDouble, SCRIPT,
};

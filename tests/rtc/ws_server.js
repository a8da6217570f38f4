'use strict';
// WebSocket peer of the interop tests: one plain and one TLS server on
// 127.0.0.1, or on the address of RTC_HOST (the TLS one with the dev
// service's test CA for that address). Prints, one per
// line: ws=URL, wss=URL, ca=PEM, wrongca=PEM; then serves until killed.
// Each connection echoes messages and obeys a few text commands:
//   "ping:P"       the server pings with payload P, then reports "pong:P" once the pong is back
//   "fragments:N"  the server sends N bytes of pattern as one binary message in 3 fragments
//   "close:CODE"   the server closes with CODE
//   "closed?"      the server answers "closed:CODE" for the last close it received from a client

const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');
const path = require('path');
const { WebSocketServer } = require('ws');
const { ensureTestCa } = require('../../devservice/tls.js');

const MAX_PAYLOAD = 4 * 1024 * 1024;
const HOST = process.env.RTC_HOST || '127.0.0.1';
let lastClientClose = 'none';

function pattern(n) {
    const b = Buffer.alloc(n);
    for (let i = 0; i < n; i++) b[i] = (i * 31 + 7) & 0xff;
    return b;
}

function serve(ws) {
    ws.on('message', (data, isBinary) => {
        if (isBinary) {
            ws.send(data, { binary: true });
            return;
        }
        const text = data.toString('utf8');
        const [cmd, arg] = [text.split(':')[0], text.slice(text.indexOf(':') + 1)];
        if (cmd === 'ping') {
            ws.once('pong', (payload) => ws.send('pong:' + payload.toString('utf8')));
            ws.ping(Buffer.from(arg, 'utf8'));
        } else if (cmd === 'fragments') {
            const all = pattern(Number(arg));
            const third = Math.floor(all.length / 3);
            ws.send(all.subarray(0, third), { binary: true, fin: false });
            ws.send(all.subarray(third, 2 * third), { binary: true, fin: false });
            ws.send(all.subarray(2 * third), { binary: true, fin: true });
        } else if (cmd === 'close') {
            ws.close(Number(arg), 'bye');
        } else if (cmd === 'closed?') {
            ws.send('closed:' + lastClientClose);
        } else {
            ws.send(text);
        }
    });
    ws.on('close', (code) => {
        lastClientClose = String(code);
    });
}

function listen(server) {
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, HOST, () => resolve(server.address().port));
    });
}

async function main() {
    const stateDir = process.argv[2] || path.join(process.env.HOME || '.', '.cache', 'zuna', 'devservice');
    const tls = ensureTestCa(stateDir, HOST);
    const plain = http.createServer();
    const secure = https.createServer({
        cert: fs.readFileSync(tls.cert),
        key: fs.readFileSync(tls.key),
        minVersion: 'TLSv1.2',
    });
    for (const server of [plain, secure]) {
        new WebSocketServer({ server, maxPayload: MAX_PAYLOAD }).on('connection', serve);
    }
    const silent = net.createServer(() => {});
    const plainPort = await listen(plain);
    const securePort = await listen(secure);
    const silentPort = await listen(silent);
    process.stdout.write(`ws=ws://${HOST}:${plainPort}\nwss=wss://${HOST}:${securePort}\n` +
        `ca=${tls.ca}\nwrongca=${tls.wrongCa}\nsilent=ws://${HOST}:${silentPort}\n`);
}

for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(sig, () => process.exit(0));
main().catch((err) => {
    console.error('ws_server: ' + err.message);
    process.exit(1);
});

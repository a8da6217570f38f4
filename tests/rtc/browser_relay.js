'use strict';
// Signalling relay between the interop driver and the browser page, on
// 127.0.0.1 or the IPv4 address of RTC_HOST: serves the page at /page.html and a WebSocket at /relay where
// one "native" and one "page" peer (the ?role= of their URL) meet; every
// text message of one goes to the other. Prints relay=URL and page=URL,
// then serves until killed.

const fs = require('fs');
const http = require('http');
const path = require('path');
const { WebSocketServer } = require('ws');

const peers = { native: null, page: null };
const waiting = { native: [], page: [] };

function other(role) {
    return role === 'native' ? 'page' : 'native';
}

function deliver(to, text) {
    const ws = peers[to];
    if (ws && ws.readyState === ws.OPEN) ws.send(text);
    else waiting[to].push(text);
}

const server = http.createServer((req, res) => {
    if (req.url.startsWith('/page.html')) {
        res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
        res.end(fs.readFileSync(path.join(__dirname, 'page.html')));
        return;
    }
    res.writeHead(404);
    res.end();
});

new WebSocketServer({ server, path: '/relay' }).on('connection', (ws, req) => {
    const role = new URL(req.url, 'http://x').searchParams.get('role');
    if (role !== 'native' && role !== 'page') {
        ws.close(1008, 'role');
        return;
    }
    peers[role] = ws;
    // What arrived for a peer that was not there yet is handed over now;
    // a new native peer starts a new conversation, so nothing is kept for it.
    if (role === 'native') waiting.native = [];
    for (const text of waiting[role].splice(0)) ws.send(text);
    ws.on('message', (data, isBinary) => {
        if (!isBinary) deliver(other(role), data.toString('utf8'));
    });
    ws.on('close', () => {
        if (peers[role] === ws) peers[role] = null;
    });
});

for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(sig, () => process.exit(0));
const host = process.env.RTC_HOST || '127.0.0.1';
server.listen(0, host, () => {
    const port = server.address().port;
    process.stdout.write(`relay=ws://${host}:${port}/relay\npage=http://${host}:${port}/page.html\n`);
});

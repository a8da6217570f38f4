'use strict';
// Test certificate authority of the dev service: a CA, a server certificate
// it issued for one IP address (127.0.0.1 by default), and an unrelated second
// CA, made once per address with the openssl command line and kept in a cache
// folder.

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { execFileSync } = require('child_process');

const FILES = {
    ca: 'ca.pem',
    caKey: 'ca-key.pem',
    cert: 'server.pem',
    key: 'server-key.pem',
    wrongCa: 'wrong-ca.pem',
    wrongCaKey: 'wrong-ca-key.pem',
};

const serverExtensions = (host) => [
    'basicConstraints = critical, CA:FALSE',
    'keyUsage = critical, digitalSignature, keyEncipherment',
    'extendedKeyUsage = serverAuth',
    `subjectAltName = IP:${host}`,
    'subjectKeyIdentifier = hash',
    'authorityKeyIdentifier = keyid, issuer',
    '',
].join('\n');

const MIN_REMAINING_MS = 30 * 24 * 3600 * 1000;

function openssl(args, cwd) {
    execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function makeCa(dir, certFile, keyFile, commonName) {
    openssl(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-sha256',
        '-keyout', keyFile, '-out', certFile, '-days', '3650',
        '-subj', `/O=Zuna Dev/CN=${commonName}`,
        '-addext', 'basicConstraints = critical, CA:TRUE',
        '-addext', 'keyUsage = critical, keyCertSign, cRLSign',
        '-addext', 'subjectKeyIdentifier = hash'], dir);
}

function makeServerCert(dir, host) {
    fs.writeFileSync(path.join(dir, 'server.ext'), serverExtensions(host));
    openssl(['req', '-newkey', 'rsa:2048', '-nodes', '-sha256',
        '-keyout', FILES.key, '-out', 'server.csr',
        '-subj', '/O=Zuna Dev/CN=Zuna Dev Service'], dir);
    openssl(['x509', '-req', '-sha256', '-in', 'server.csr',
        '-CA', FILES.ca, '-CAkey', FILES.caKey,
        '-set_serial', '0x' + crypto.randomBytes(12).toString('hex'),
        '-days', '825', '-extfile', 'server.ext', '-out', FILES.cert], dir);
    fs.rmSync(path.join(dir, 'server.csr'));
    fs.rmSync(path.join(dir, 'server.ext'));
}

// True when every file exists and the certificates stay valid for a month.
function usable(dir) {
    try {
        for (const name of Object.values(FILES)) fs.accessSync(path.join(dir, name), fs.constants.R_OK);
        const limit = Date.now() + MIN_REMAINING_MS;
        return [FILES.ca, FILES.cert, FILES.wrongCa].every((name) => {
            const cert = new crypto.X509Certificate(fs.readFileSync(path.join(dir, name)));
            return Date.parse(cert.validTo) > limit;
        });
    } catch {
        return false;
    }
}

function filesIn(dir) {
    const out = {};
    for (const [k, name] of Object.entries(FILES)) out[k] = path.join(dir, name);
    return out;
}

// Returns absolute paths {ca, caKey, cert, key, wrongCa, wrongCaKey} under
// stateDir/tls (stateDir/tls-HOST for another host than 127.0.0.1), creating
// them when missing or expiring. Several processes may call it at once: each
// builds in its own folder and the first rename wins. Throws when openssl
// fails.
function ensureTestCa(stateDir, host = '127.0.0.1') {
    const root = path.resolve(stateDir);
    const dir = path.join(root, host === '127.0.0.1' ? 'tls' : `tls-${host.replace(/:/g, '-')}`);
    if (usable(dir)) return filesIn(dir);
    fs.mkdirSync(root, { recursive: true });
    const work = fs.mkdtempSync(path.join(root, '.tls-'));
    fs.chmodSync(work, 0o755);
    try {
        makeCa(work, FILES.ca, FILES.caKey, 'Zuna Dev Test CA');
        makeServerCert(work, host);
        makeCa(work, FILES.wrongCa, FILES.wrongCaKey, 'Zuna Dev Unrelated CA');
        if (fs.existsSync(dir) && !usable(dir)) {
            fs.renameSync(dir, path.join(root, `.tls-old-${process.pid}-${Date.now()}`));
        }
        try {
            fs.renameSync(work, dir);
        } catch (err) {
            if (!usable(dir)) throw err;
        }
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
    for (const entry of fs.readdirSync(root)) {
        if (entry.startsWith('.tls-old-')) fs.rmSync(path.join(root, entry), { recursive: true, force: true });
    }
    return filesIn(dir);
}

module.exports = { ensureTestCa };

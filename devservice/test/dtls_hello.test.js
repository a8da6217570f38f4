'use strict';
// werift's DTLS client against its server when the server gets the client's
// first ClientHello twice (the resent one before the first was answered),
// so that two HelloVerifyRequests come back: werift's own client fails, the
// one mended by media/dtls_hello.js connects.
const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const { mediaRequire, requireMediaDouble } = require('../harness');

describe('media double DTLS client', { timeout: 60000 }, () => {
    const w = mediaRequire('werift');
    const { dropRepeatedHelloVerify } = requireMediaDouble('media/dtls_hello');
    class MendedClient extends w.DtlsClient {}
    dropRepeatedHelloVerify(MendedClient);

    // Datagrams between two DTLS sockets, each delivered on a later turn; the
    // first one from the client is delivered twice.
    function link() {
        const ends = [{}, {}];
        let first = true;
        for (const [from, to] of [[ends[0], ends[1]], [ends[1], ends[0]]]) {
            from.send = async (buf) => {
                const copies = from === ends[0] && first ? 2 : 1;
                if (from === ends[0]) first = false;
                for (let i = 0; i < copies; i++) setImmediate(() => to.onData?.(Buffer.from(buf)));
            };
            from.close = () => {};
        }
        return ends;
    }

    // 'connected' when both ends connect, 'failed' when the client fails.
    async function handshake(Client) {
        const cert = await w.CipherContext.createSelfSignedCertificateWithKey(
            { signature: w.SignatureAlgorithm.ecdsa_3, hash: w.HashAlgorithm.sha256_4 },
            w.NamedCurveAlgorithm.secp256r1_23);
        const options = { cert: cert.certPem, key: cert.keyPem, signatureHash: cert.signatureHash,
            extendedMasterSecret: true };
        const [clientEnd, serverEnd] = link();
        const server = new w.DtlsServer({ ...options, transport: serverEnd, certificateRequest: true });
        const client = new Client({ ...options, transport: clientEnd });
        const connected = (socket) => new Promise((resolve) => socket.onConnect.once(resolve));
        const outcome = Promise.race([
            Promise.all([connected(client), connected(server)]).then(() => 'connected'),
            new Promise((resolve) => client.onError.once(() => resolve('failed'))),
            new Promise((resolve) => { setTimeout(resolve, 20000, 'timed out').unref(); }),
        ]);
        client.connect().catch(() => {});
        return outcome;
    }

    for (const [name, Client, expected] of [
        ['werift', w.DtlsClient, 'failed'],
        ['mended', MendedClient, 'connected'],
    ]) {
        it(`${name} client after a repeated HelloVerifyRequest: ${expected}`, async () => {
            assert.equal(await handshake(Client), expected);
        });
    }
});

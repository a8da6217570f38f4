'use strict';
// werift's DTLS client answers a HelloVerifyRequest with a ClientHello that
// carries its cookie, and fails its handshake for good, with no answer left
// to wait for, when a second HelloVerifyRequest comes. A server sends the
// same one again for each ClientHello without a cookie, and the client sends
// its first ClientHello again after 500 ms without an answer: on a loaded
// machine, where either side may not run for that long, the answer to the
// resent ClientHello comes after the first, and the peer connection fails.
// A client here drops a HelloVerifyRequest whose cookie it has answered
// already: its ClientHello with that cookie is on its way and resent by its
// own timer (a new cookie still gets werift's own handling).

const HELLO_VERIFY_REQUEST = 3;
const MENDED = Symbol('repeated HelloVerifyRequest dropped');

// The cookie of a HelloVerifyRequest's body: the server's version in two
// bytes, then the cookie's length in one and the cookie.
function cookieOf(body) {
    return body.subarray(3, 3 + (body[2] ?? 0));
}

// True for a HelloVerifyRequest with the cookie the client answered.
function isRepeat(handshake, cookie) {
    return handshake.msg_type === HELLO_VERIFY_REQUEST && Buffer.isBuffer(cookie) && cookie.length > 0
        && cookieOf(handshake.fragment).equals(cookie);
}

// Mends werift's DtlsClient class (the module's export) in place; once.
function dropRepeatedHelloVerify(DtlsClient) {
    const { connect } = DtlsClient.prototype;
    if (connect[MENDED]) return;
    const mended = function connectDroppingRepeats(...args) {
        const handle = this.onHandleHandshakes;
        this.onHandleHandshakes = (assembled) => handle(assembled.filter((h) => !isRepeat(h, this.dtls.cookie)));
        return connect.apply(this, args);
    };
    mended[MENDED] = true;
    DtlsClient.prototype.connect = mended;
}

module.exports = { dropRepeatedHelloVerify };

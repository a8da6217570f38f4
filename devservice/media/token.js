'use strict';
// Access tokens of the media double: LiveKit-style JWTs signed with HS256.

const crypto = require('crypto');

const API_KEY = 'devkey';
const API_SECRET = 'zuna-dev-media-secret-not-for-production';

function b64url(buf) {
    return Buffer.from(buf).toString('base64url');
}

// A token for identity in room; canPublish, ttlSeconds and name optional.
function makeToken({ identity, room, canPublish = true, ttlSeconds = 3600, name = '' }) {
    const now = Math.floor(Date.now() / 1000);
    const header = { alg: 'HS256', typ: 'JWT' };
    const claims = {
        iss: API_KEY, sub: identity, name: name || identity, nbf: now - 5, exp: now + ttlSeconds,
        video: { room, roomJoin: true, canPublish, canSubscribe: true },
    };
    const body = `${b64url(JSON.stringify(header))}.${b64url(JSON.stringify(claims))}`;
    const sig = crypto.createHmac('sha256', API_SECRET).update(body).digest();
    return `${body}.${b64url(sig)}`;
}

// The claims of a valid, unexpired token for a room join; null otherwise.
function verifyToken(token) {
    if (typeof token !== 'string') return null;
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    let header;
    let claims;
    try {
        header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
        claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
        return null;
    }
    if (!header || header.alg !== 'HS256' || !claims || typeof claims !== 'object') return null;
    const expected = crypto.createHmac('sha256', API_SECRET).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
    const now = Math.floor(Date.now() / 1000);
    if (claims.iss !== API_KEY || typeof claims.sub !== 'string' || !claims.sub) return null;
    if (typeof claims.exp !== 'number' || claims.exp < now) return null;
    if (typeof claims.nbf === 'number' && claims.nbf > now) return null;
    const video = claims.video;
    if (!video || video.roomJoin !== true || typeof video.room !== 'string' || !video.room) return null;
    return claims;
}

module.exports = { makeToken, verifyToken, API_KEY };

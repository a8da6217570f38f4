'use strict';
// Pictures sent to the rooms: the checks of an upload and the store that
// serves them back under /uploads/.

const crypto = require('crypto');

const MAX_PICTURE_BYTES = 4 * 1024 * 1024;
const UPLOAD_PREFIX = '/uploads/';
const EXTENSIONS = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp' };

class PictureStore {
    constructor() {
        this.files = new Map();
    }

    // The error code of an upload of these bytes with this content type
    // (parameters after ";" ignored), or '' when it may be stored.
    static check(contentType, bytes) {
        const type = String(contentType || '').split(';')[0].trim().toLowerCase();
        if (!EXTENSIONS[type]) return 'invalid-image-type';
        if (bytes.length === 0 || bytes.length > MAX_PICTURE_BYTES) return 'image-too-large';
        return '';
    }

    // Stores a checked upload; returns its path.
    add(contentType, bytes) {
        const type = String(contentType).split(';')[0].trim().toLowerCase();
        const path = `${UPLOAD_PREFIX}${crypto.randomBytes(12).toString('hex')}.${EXTENSIONS[type]}`;
        this.files.set(path, { type, bytes: Buffer.from(bytes) });
        return path;
    }

    // {type, bytes} of a stored path, or undefined.
    get(path) {
        return this.files.get(path);
    }
}

module.exports = { PictureStore, UPLOAD_PREFIX, MAX_PICTURE_BYTES };

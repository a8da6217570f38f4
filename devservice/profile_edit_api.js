'use strict';
// The own profile of a member or a registered name: read by any user of the
// room, saved by its owner. The records live as long as the service (a reset makes them
// afresh) and show in the test store under "profiles", by lower-case name.

const FIELDS = ['realName', 'gender', 'birthdate', 'birthPlace', 'livesIn', 'relationship', 'work'];
const SOCIAL_LINKS = 5;
const MAX_FIELD = 300;
const MAX_ABOUT = 700;
const MAX_MOOD = 38;
const MAX_SOCIAL = 100;
const MAX_STYLE = 99;
// The measure of a whole record, as the client counts it.
const MAX_MEASURE = 700;
const MEASURE_FIXED = 38;
const ABOUT_BREAK = 3;  // a line break counts as "_Cf"
// Control characters, except the about text's line breaks.
const CONTROL = /[\u0000-\u0009\u000B-\u001F\u007F]/;
const BAD_LINK = /[\s"<>]/;

function reply(status, json) {
    return { status, json };
}

function fail(status, code) {
    return reply(status, { ok: false, error: code });
}

function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Length in UTF-16 units, as the client measures.
function units(text) {
    return text.length;
}

function emptyRecord() {
    const record = { aboutMe: '', mood: '', style: 0, social: [] };
    for (const f of FIELDS) record[f] = '';
    for (let i = 0; i < SOCIAL_LINKS; i++) record.social.push({ enabled: false, value: '' });
    return record;
}

class ProfileEditApi {
    // rooms: the RoomService; registered: the demo's registered names.
    constructor(rooms, registered) {
        this.rooms = rooms;
        this.registered = registered;
        this.reset();
    }

    // Every name's record as the demo starts it.
    reset() {
        this.profiles = new Map();
        for (const r of this.registered) {
            const record = emptyRecord();
            if (r.mood) record.mood = r.mood;
            if (r.style) record.style = r.style;
            this.profiles.set(r.username.toLowerCase(), record);
        }
    }

    routes() {
        return {
            'GET /api/v1/room/user/profile': (q) => this.read(q),
            'POST /api/v1/room/profile': (q, b) => this.save(b),
        };
    }

    // The profile key and expiry of a session's name: members and registered
    // names have a profile, guests none (undefined).
    accountOf(session) {
        if (!session || !session.identityKind) return undefined;
        const key = session.username.toLowerCase();
        const demoName = this.registered.find((r) => r.username.toLowerCase() === key);
        if (!this.profiles.has(key)) this.profiles.set(key, emptyRecord());
        return { key, expiresAt: demoName?.expiresAt || '' };
    }

    read(query) {
        const session = this.rooms.sessionOf(query.get('sessionId'));
        if (!session) return this.rooms.expired(query.get('sessionId'));
        const userId = query.get('userId') || session.id;
        const target = session.room.sessions.get(userId);
        const account = this.accountOf(target);
        if (!account) return fail(403, 'registered-account-required');
        const record = this.profiles.get(account.key);
        return reply(200, {
            ok: true, own: target === session,
            profile: { ...record, social: record.social.map((s) => ({ ...s })), expiresAt: account.expiresAt },
        });
    }

    // The checks of a saved record, in order; null when it may be stored.
    refusal(profile, premium) {
        if (!isObject(profile)) return 'invalid-profile';
        const texts = [...FIELDS, 'aboutMe', 'mood'];
        if (!texts.every((f) => typeof profile[f] === 'string')) return 'invalid-profile-field';
        if (FIELDS.some((f) => units(profile[f]) > MAX_FIELD) || units(profile.aboutMe) > MAX_ABOUT
            || units(profile.mood) > MAX_MOOD) return 'invalid-profile-field';
        if (texts.some((f) => CONTROL.test(profile[f]) || (f !== 'aboutMe' && profile[f].includes('\n')))) {
            return 'invalid-profile-character';
        }
        if (!Number.isInteger(profile.style) || profile.style < 0 || profile.style > MAX_STYLE) {
            return 'invalid-profile-style';
        }
        if (!premium && (profile.style !== 0 || profile.mood !== '')) return 'premium-profile-feature-required';
        const social = profile.social;
        if (!Array.isArray(social) || social.length !== SOCIAL_LINKS || !social.every((s) => isObject(s)
            && typeof s.enabled === 'boolean' && typeof s.value === 'string' && units(s.value) <= MAX_SOCIAL
            && !BAD_LINK.test(s.value))) return 'invalid-profile-social';
        const aboutBreaks = (profile.aboutMe.match(/\n/g) || []).length;
        const measure = MEASURE_FIXED + FIELDS.reduce((n, f) => n + units(profile[f]), 0)
            + units(profile.aboutMe) + aboutBreaks * (ABOUT_BREAK - 1)
            + social.reduce((n, s) => n + units(s.value), 0) + units(profile.mood) + String(profile.style).length;
        if (measure > MAX_MEASURE) return 'profile-too-long';
        return null;
    }

    save(body) {
        const session = this.rooms.sessionOf(body.sessionId);
        if (!session) return this.rooms.expired(body.sessionId);
        const account = this.accountOf(session);
        if (!account) return fail(403, 'registered-account-required');
        const premium = session.identityKind === 'premium';
        const refused = this.refusal(body.profile, premium);
        if (refused) return fail(400, refused);
        const p = body.profile;
        const record = { aboutMe: p.aboutMe, mood: p.mood, style: p.style,
            social: p.social.map((s) => ({ enabled: s.enabled, value: s.value })) };
        for (const f of FIELDS) record[f] = p[f];
        this.profiles.set(account.key, record);
        session.mood = p.mood;
        session.nameStyle = p.style;
        return reply(200, { ok: true });
    }

    // Test control: every record by lower-case name.
    store() {
        return Object.fromEntries(this.profiles);
    }
}

module.exports = { ProfileEditApi };

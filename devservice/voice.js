'use strict';
// The speaking queue of one room: who holds the floor, who waits for it and
// who talks in duplex, and the moderators' commands that move it.

const FLOOR_SECONDS = 120;

class SpeakingQueue {
    // onChange: called after the holder or the duplex talkers may have changed.
    constructor(onChange = () => {}) {
        this.onChange = onChange;
        this.open = true;
        this.holderId = '';
        this.queue = [];
        this.duplex = [];
        this.unlimited = false;
        this.seconds = FLOOR_SECONDS;
        this.since = Date.now();
        this.transition = false;
        this.available = true;
    }

    // Hands the floor to a user (or nobody for '') with a fresh time budget.
    giveFloor(userId) {
        this.holderId = userId;
        this.unlimited = false;
        this.seconds = FLOOR_SECONDS;
        this.since = Date.now();
        this.onChange();
    }

    // True when the user may talk now: the holder or a duplex talker.
    holds(userId) {
        return !!userId && (this.holderId === userId || this.duplex.includes(userId));
    }

    // A user asks for the floor: "granted" when it was free or already theirs,
    // else "queued" (the user waits in the queue).
    request(userId) {
        if (this.holds(userId)) return 'granted';
        if (!this.holderId) {
            this.queue = this.queue.filter((id) => id !== userId);
            this.giveFloor(userId);
            return 'granted';
        }
        if (!this.queue.includes(userId)) this.queue.push(userId);
        return 'queued';
    }

    // A user gives the floor back (or leaves the queue or duplex); the first
    // in the queue takes a floor that became free.
    release(userId) {
        const held = this.holderId === userId;
        this.remove(userId);
        if (held && this.queue.length > 0) this.giveFloor(this.queue.shift());
    }

    remainingSeconds() {
        if (!this.holderId) return 0;
        return Math.max(0, this.seconds - Math.floor((Date.now() - this.since) / 1000));
    }

    // Takes a user out of the floor, the queue and duplex.
    remove(userId) {
        if (this.holderId === userId) this.giveFloor('');
        this.queue = this.queue.filter((id) => id !== userId);
        this.duplex = this.duplex.filter((id) => id !== userId);
        this.onChange();
    }

    // Applies a speaking-queue command code to the target user; false when the
    // code is not one of the six or the queue does not allow it.
    command(code, userId) {
        const holder = this.holderId === userId;
        const queued = this.queue.includes(userId);
        switch (code) {
        case 'UPMT':
            if (!holder) return false;
            this.giveFloor(userId);
            return true;
        case 'UNMT':
            if (!holder) return false;
            this.unlimited = true;
            return true;
        case 'LWHD':
            if (!holder && !queued && !this.duplex.includes(userId)) return false;
            this.remove(userId);
            return true;
        case 'LAHB':
            this.queue = this.queue.filter((id) => id === userId);
            this.duplex = this.duplex.filter((id) => id === userId);
            this.onChange();
            return true;
        case 'GVMC':
            if (!queued) return false;
            this.queue = this.queue.filter((id) => id !== userId);
            this.giveFloor(userId);
            return true;
        case 'DPTK':
            if (!queued || !this.holderId) return false;
            this.queue = this.queue.filter((id) => id !== userId);
            this.duplex.push(userId);
            this.onChange();
            return true;
        default:
            return false;
        }
    }

    // Sets the members a test gives: open, holderId, queue, duplex, unlimited,
    // remainingSeconds, transition, available. False when one has a wrong type.
    set(spec) {
        const checks = {
            open: 'boolean', holderId: 'string', unlimited: 'boolean', remainingSeconds: 'number',
            transition: 'boolean', available: 'boolean',
        };
        for (const [key, type] of Object.entries(checks)) {
            if (spec[key] !== undefined && typeof spec[key] !== type) return false;
        }
        for (const key of ['queue', 'duplex']) {
            if (spec[key] !== undefined
                && (!Array.isArray(spec[key]) || !spec[key].every((id) => typeof id === 'string'))) return false;
        }
        if (spec.holderId !== undefined) this.giveFloor(spec.holderId);
        for (const key of ['open', 'unlimited', 'transition', 'available']) {
            if (spec[key] !== undefined) this[key] = spec[key];
        }
        if (spec.remainingSeconds !== undefined) {
            this.seconds = spec.remainingSeconds;
            this.since = Date.now();
        }
        if (spec.queue !== undefined) this.queue = [...spec.queue];
        if (spec.duplex !== undefined) this.duplex = [...spec.duplex];
        this.onChange();
        return true;
    }

    // The "voice" member of the room state; nameOf gives a user's name by id.
    state(canManage, nameOf) {
        return {
            open: this.open, holderId: this.holderId, holderName: this.holderId ? nameOf(this.holderId) : '',
            unlimited: this.unlimited, remainingSeconds: this.remainingSeconds(), canManage,
            available: this.available, transition: this.transition,
            queue: this.queue.map((id) => ({ id })), duplex: this.duplex.map((id) => ({ id })),
        };
    }
}

module.exports = { SpeakingQueue, FLOOR_SECONDS };

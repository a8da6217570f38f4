// Mouth-to-ear latencies of tone bursts on one clock. MOUTH is the microphone
// feeder's log ("NS HZ" at every change of its tone, tests/sound/mic_feed.js);
// RAW and STAMPS are the ear's recording and its arrival times (ear.js). A
// burst's mouth onset is the time its first chunk went into the microphone;
// its ear onset is the first sample of at least THRESHOLD after 200 ms below
// it, timed by the sample's place in the recording: the recording's start is
// the earliest that its pieces' arrivals allow (arrival minus the length of
// sound up to the piece's end) within 3 s of the sample.
// Prints a line per burst of the microphone while the ear recorded: "heard
// MS" with its latency in milliseconds, or "missed" when no ear onset came
// within a second.
// Usage: node latency.js MOUTH RAW STAMPS
'use strict';
const fs = require('fs');

const [mouthFile, rawFile, stampFile] = process.argv.slice(2);
const RATE = 48000;
const THRESHOLD = 1200;
const QUIET_SAMPLES = 0.2 * RATE;
const WINDOW_SAMPLES = 3 * RATE;
const MATCH_MS = 1000;

function lines(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.trim()).map((l) => l.trim().split(/\s+/));
}

const stamps = lines(stampFile).map(([ns, bytes]) => ({ ns: BigInt(ns), sample: Math.floor(Number(bytes) / 2) }));
if (stamps.length === 0) process.exit(0);
const base = stamps[0].ns;
const ms = (ns) => Number(ns - base) / 1e6;
const arrivals = stamps.map((s) => ({ ms: ms(s.ns), sample: s.sample }));
const lastMs = arrivals[arrivals.length - 1].ms;

// Mouth onsets: a change from silence to a tone, while the ear recorded.
const mouth = [];
let previousHz = 0;
for (const [ns, hz] of lines(mouthFile)) {
  const at = BigInt(ns) >= base ? ms(BigInt(ns)) : -1;
  if (Number(hz) > 0 && previousHz === 0 && at >= 0 && at + MATCH_MS <= lastMs) mouth.push(at);
  previousHz = Number(hz);
}

// Ear onsets, in samples of the recording.
const raw = fs.readFileSync(rawFile);
const ear = [];
let quiet = QUIET_SAMPLES;
for (let i = 0; i + 1 < raw.length; i += 2) {
  if (Math.abs(raw.readInt16LE(i)) < THRESHOLD) {
    quiet++;
    continue;
  }
  if (quiet >= QUIET_SAMPLES) ear.push(i / 2);
  quiet = 0;
}

// The time of a sample of the recording.
function sampleMs(sample) {
  let start = Infinity;
  for (const a of arrivals) {
    if (Math.abs(a.sample - sample) <= WINDOW_SAMPLES) start = Math.min(start, a.ms - (a.sample * 1000) / RATE);
  }
  return start + (sample * 1000) / RATE;
}

const earMs = ear.map(sampleMs);
for (const at of mouth) {
  const heard = earMs.find((e) => e >= at && e < at + MATCH_MS);
  console.log(heard === undefined ? 'missed' : `heard ${(heard - at).toFixed(1)}`);
}

// Feeds a PulseAudio pipe source in real time: 20 ms chunks of 48 kHz mono
// 16-bit sine (amplitude 8000), each due 20 ms after the one before, until
// killed. The frequency is read from TONE_FILE before every chunk; a missing
// file, 0 or text that is no number give silence. With LOG_FILE, every chunk
// whose frequency differs from the one before adds a line "NS HZ" to it: the
// monotonic clock (CLOCK_MONOTONIC, nanoseconds) just before the chunk went in.
// Usage: node mic_feed.js FIFO TONE_FILE [LOG_FILE]
'use strict';
const fs = require('fs');

const [fifo, toneFile, logFile] = process.argv.slice(2);
const rate = 48000;
const samples = 960;
const periodMs = 20;

const fd = fs.openSync(fifo, 'w');
const chunk = Buffer.alloc(samples * 2);
let phase = 0;
const start = performance.now();
let sent = 0;
let lastHz = -1;
const logFd = logFile ? fs.openSync(logFile, 'a') : -1;

function readTone() {
  try {
    return Number(fs.readFileSync(toneFile, 'utf8')) || 0;
  } catch {
    return 0;
  }
}

function feed() {
  // Every chunk that is due by now, then a wait for the next one.
  while (sent * periodMs <= performance.now() - start) {
    const hz = readTone();
    const step = (2 * Math.PI * hz) / rate;
    for (let i = 0; i < samples; i++) {
      chunk.writeInt16LE(hz > 0 ? Math.trunc(Math.sin(phase) * 8000) : 0, i * 2);
      phase += step;
    }
    phase %= 2 * Math.PI;
    if (logFd >= 0 && hz !== lastHz) fs.writeSync(logFd, `${process.hrtime.bigint()} ${hz}\n`);
    lastHz = hz;
    fs.writeSync(fd, chunk);
    sent++;
  }
  setTimeout(feed, Math.max(1, start + sent * periodMs - performance.now()));
}
feed();

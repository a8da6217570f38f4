// Feeds a PulseAudio pipe source in real time: 20 ms chunks of 48 kHz mono
// 16-bit sine (amplitude 8000; a frequency of 0 gives silence), each due 20 ms
// after the one before, until killed.
// Usage: node mic_feed.js FIFO HZ
'use strict';
const fs = require('fs');

const [fifo, hzText] = process.argv.slice(2);
const hz = Number(hzText) || 0;
const rate = 48000;
const samples = 960;
const periodMs = 20;

const fd = fs.openSync(fifo, 'w');
const chunk = Buffer.alloc(samples * 2);
let phase = 0;
const step = (2 * Math.PI * hz) / rate;
const start = performance.now();
let sent = 0;

function feed() {
  // Every chunk that is due by now, then a wait for the next one.
  while (sent * periodMs <= performance.now() - start) {
    for (let i = 0; i < samples; i++) {
      chunk.writeInt16LE(hz > 0 ? Math.trunc(Math.sin(phase) * 8000) : 0, i * 2);
      phase += step;
    }
    phase %= 2 * Math.PI;
    fs.writeSync(fd, chunk);
    sent++;
  }
  setTimeout(feed, Math.max(1, start + sent * periodMs - performance.now()));
}
feed();

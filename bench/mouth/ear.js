// Records a PulseAudio source (48 kHz mono s16le, 20 ms latency) into RAW and
// notes in STAMPS, for every piece of sound that arrives, a line "NS BYTES":
// the monotonic clock (CLOCK_MONOTONIC, nanoseconds) at its arrival and the
// bytes recorded so far with it. Runs until killed.
// Usage: node ear.js SOURCE RAW STAMPS
'use strict';
const fs = require('fs');
const { spawn } = require('child_process');

const [source, rawFile, stampFile] = process.argv.slice(2);
const raw = fs.openSync(rawFile, 'w');
const stamps = fs.openSync(stampFile, 'w');
const recorder = spawn('parec', ['--latency-msec=20', '-d', source, '--raw', '--format=s16le', '--rate=48000',
  '--channels=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
let bytes = 0;
recorder.stdout.on('data', (piece) => {
  const now = process.hrtime.bigint();
  fs.writeSync(raw, piece);
  bytes += piece.length;
  fs.writeSync(stamps, `${now} ${bytes}\n`);
});
recorder.on('exit', () => process.exit(0));
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    recorder.kill();
    process.exit(0);
  });
}

#!/usr/bin/env python3
"""Seconds of a tone in a voice dump: checks that the file is a 48 kHz mono
16-bit WAV of whole 1920-byte frames and prints how many seconds of 20 ms
frames carry mostly the given frequency. Usage: tone_seconds.py WAV HZ.
Exits 1 (with the reason) when the file is not such a WAV."""
import math
import struct
import sys
import wave

FRAME_SAMPLES = 960
FRAME_BYTES = FRAME_SAMPLES * 2


def goertzel_power(samples, hz, rate):
    k = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def main():
    path, hz = sys.argv[1], float(sys.argv[2])
    try:
        with wave.open(path, 'rb') as w:
            if (w.getframerate(), w.getnchannels(), w.getsampwidth()) != (48000, 1, 2):
                sys.exit(f'{path}: not 48 kHz mono 16-bit')
            data = w.readframes(w.getnframes())
    except (wave.Error, EOFError) as err:
        sys.exit(f'{path}: {err}')
    if len(data) % FRAME_BYTES:
        sys.exit(f'{path}: {len(data)} bytes are not whole 1920-byte frames')
    toned = 0
    for at in range(0, len(data), FRAME_BYTES):
        frame = struct.unpack(f'<{FRAME_SAMPLES}h', data[at:at + FRAME_BYTES])
        energy = sum(x * x for x in frame)
        if energy < FRAME_SAMPLES * 100 * 100:
            continue
        # A pure tone puts energy * N / 2 into its own bin.
        if goertzel_power(frame, hz, 48000) >= 0.5 * energy * FRAME_SAMPLES / 2:
            toned += 1
    print(f'{toned * FRAME_SAMPLES / 48000:.2f}')


main()

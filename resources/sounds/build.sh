#!/usr/bin/env bash
# Synthesises the nine sounds of the resource pack with sox into OUTDIR as
# RIFF WAV files (PCM, 16 bits, mono, 44100 Hz, each under one second).
# Usage: build.sh OUTDIR
set -euo pipefail
export SOX_OPTS="-V1"

out=${1:?usage: build.sh OUTDIR}
command -v sox >/dev/null || { echo "sounds: sox not found (Debian package sox)" >&2; exit 1; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Parts are kept in floating point until the final level is set.
fmt=(-r 44100 -c 1 -b 32 -e floating-point)
wav=(-r 44100 -c 1 -b 16 -e signed-integer)

# tone FILE START LENGTH VOLUME SYNTH-ARGS... : one note beginning START
# seconds into the sound, with a soft attack and a fade over its second half.
tone() {
    local file=$1 start=$2 len=$3 vol=$4
    shift 4
    sox -n "${fmt[@]}" "$file" synth "$len" "$@" fade q 0.006 "$len" "$(awk "BEGIN{print $len*0.5}")" \
        vol "$vol" pad "$start" 0
}

# partial FILE LENGTH VOLUME FREQ [WAVE]: one partial of a struck note, dying
# away from the start.
partial() {
    local file=$1 len=$2 vol=$3 f=$4 wave=${5:-sine}
    sox -n "${fmt[@]}" "$file" synth "$len" "$wave" "$f" fade q 0.005 fade l 0 "$len" "$(awk "BEGIN{print $len-0.005}")" vol "$vol"
}

# bell FILE START LENGTH VOLUME FREQ: a soft bell (fundamental, octave and a
# faint twelfth, the upper ones shorter) starting START seconds in.
bell() {
    local file=$1 start=$2 len=$3 vol=$4 f=$5
    partial "$file.a.wav" "$len" "$vol" "$f"
    partial "$file.b.wav" "$(awk "BEGIN{print $len*0.55}")" "$(awk "BEGIN{print $vol*0.3}")" "$(awk "BEGIN{print $f*2}")"
    partial "$file.c.wav" "$(awk "BEGIN{print $len*0.3}")" "$(awk "BEGIN{print $vol*0.1}")" "$(awk "BEGIN{print $f*3.01}")"
    sox -m -v 0.5 "$file.a.wav" -v 0.5 "$file.b.wav" -v 0.5 "$file.c.wav" "$file" pad "$start" 0
}

# finish NAME PEAK PARTS...: mixes the parts, trims the tail, sets the peak
# level in dBFS and writes OUTDIR/NAME.wav.
finish() {
    local name=$1 peak=$2
    shift 2
    local mixed=$tmp/$name.mix.wav
    if [ $# -eq 1 ]; then cp "$1" "$mixed"; else
        local args=()
        for p in "$@"; do args+=(-v 0.4 "$p"); done
        sox -m "${args[@]}" "$mixed"
    fi
    sox "$mixed" "$tmp/$name.trim.wav" highpass 60 reverse silence 1 0.002 -70d reverse
    sox -D "$tmp/$name.trim.wav" "${wav[@]}" "$out/$name.wav" fade 0 -0 0.01 norm "$peak"
}

# IM: a soft rising two-note chime.
bell "$tmp/im1.wav" 0 0.42 0.8 783.99
bell "$tmp/im2.wav" 0.11 0.48 0.8 1174.66
finish IM -9 "$tmp/im1.wav" "$tmp/im2.wav"

# MENTION: a brighter three-note arpeggio that stands out from IM.
bell "$tmp/mn1.wav" 0 0.3 0.8 1046.5
bell "$tmp/mn2.wav" 0.075 0.3 0.8 1318.51
bell "$tmp/mn3.wav" 0.15 0.45 0.9 1567.98
finish MENTION -7 "$tmp/mn1.wav" "$tmp/mn2.wav" "$tmp/mn3.wav"

# ADD: someone arrives, a quick upward glide ending on a light note.
tone "$tmp/ad1.wav" 0 0.11 0.7 sine 520:880
bell "$tmp/ad2.wav" 0.09 0.32 0.7 1318.51
finish ADD -10 "$tmp/ad1.wav" "$tmp/ad2.wav"

# LEAVE: the mirror image, a downward glide ending low.
tone "$tmp/lv1.wav" 0 0.11 0.7 sine 880:520
bell "$tmp/lv2.wav" 0.09 0.34 0.7 587.33
finish LEAVE -10 "$tmp/lv1.wav" "$tmp/lv2.wav"

# ERROR: a low, muted double "bonk".
partial "$tmp/er1.x.wav" 0.16 0.9 220 square
sox "$tmp/er1.x.wav" "$tmp/er1.wav" lowpass 1400 lowpass 1400
partial "$tmp/er2.x.wav" 0.26 0.9 174.61 square
sox "$tmp/er2.x.wav" "$tmp/er2.wav" lowpass 1200 lowpass 1200 pad 0.14 0
finish ERROR -7 "$tmp/er1.wav" "$tmp/er2.wav"

# DOOR: two knocks on wood.
for k in 0 1; do
    start=$(awk "BEGIN{print $k*0.17}")
    partial "$tmp/dk$k.x.wav" 0.08 0.9 "330:190"
    sox "$tmp/dk$k.x.wav" "$tmp/dk$k.wav" pad "$start" 0
    sox -R -n "${fmt[@]}" "$tmp/dn$k.x.wav" synth 0.04 pinknoise fade q 0.001 0.04 0.035 sinc 500-2200 vol 0.5
    sox "$tmp/dn$k.x.wav" "$tmp/dn$k.wav" pad "$start" 0
done
finish DOOR -6 "$tmp/dk0.wav" "$tmp/dn0.wav" "$tmp/dk1.wav" "$tmp/dn1.wav"

# TALK: the floor is yours, a short two-tone radio chirp.
tone "$tmp/tk1.wav" 0 0.06 0.6 sine 988
tone "$tmp/tk2.wav" 0.07 0.09 0.6 sine 1480
finish TALK -11 "$tmp/tk1.wav" "$tmp/tk2.wav"

# ALERT: a warning from a moderator, two firm high strikes over a low
# buzz, more urgent than IM and unlike the muted ERROR.
bell "$tmp/al1.wav" 0 0.26 0.9 1760
bell "$tmp/al2.wav" 0.16 0.4 0.9 1760
partial "$tmp/al3.x.wav" 0.3 0.5 440 square
sox "$tmp/al3.x.wav" "$tmp/al3.wav" lowpass 1800 lowpass 1800
finish ALERT -7 "$tmp/al1.wav" "$tmp/al2.wav" "$tmp/al3.wav"

# BUMP: a playful springy boing.
sox -n "${fmt[@]}" "$tmp/bp.wav" synth 0.38 sine 240:560 tremolo 15 60 fade q 0.008 0.38 0.25
finish BUMP -9 "$tmp/bp.wav"

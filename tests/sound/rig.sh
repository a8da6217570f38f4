# The sound rig: a private PulseAudio server that gives Wine a speaker and a
# microphone. Sourced, never run. Needs pulseaudio, pulseaudio-utils, node
# and sox.
#
#   sound_rig_start     starts the server with a null-sink speaker (recorded
#                       from its monitor into $SOUND_SPEAKER_RAW, raw 48 kHz
#                       mono s16le) and a pipe-source microphone fed with
#                       silence, both the defaults; exports PULSE_SERVER and
#                       sets an EXIT trap that calls sound_rig_stop (a caller
#                       with a trap of its own calls sound_rig_stop from it).
#   sound_mic_tone HZ   feeds the microphone a sine of HZ (0: silence) from now.
#   sound_rig_stop      ends the feeder, the recorder and the server and
#                       removes the rig's folder.
#   sound_tone FILE     prints "SECONDS HZ" of the sound in FILE (a WAV file,
#                       or raw 48 kHz mono s16le when the name ends in .raw)
#                       with leading and trailing silence left out; "0 0"
#                       when it is all silence.

SOUND_RIG_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOUND_DIR=
SOUND_SPEAKER_RAW=
SOUND_SERVER_PID=
SOUND_RECORDER_PID=
SOUND_FEEDER_PID=

sound_rig_start() {
    SOUND_DIR=$(mktemp -d)
    mkdir -m 700 "$SOUND_DIR/run" "$SOUND_DIR/home"
    local socket=$SOUND_DIR/run/native
    cat >"$SOUND_DIR/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=speaker rate=48000 channels=1 format=s16le
load-module module-pipe-source source_name=microphone file=$SOUND_DIR/microphone rate=48000 channels=1 format=s16le
set-default-sink speaker
set-default-source microphone
PA
    echo "autospawn = no" >"$SOUND_DIR/client.conf"
    trap sound_rig_stop EXIT
    HOME=$SOUND_DIR/home XDG_RUNTIME_DIR=$SOUND_DIR/run pulseaudio -n -F "$SOUND_DIR/server.pa" \
        --daemonize=no --exit-idle-time=-1 --log-target=file:"$SOUND_DIR/server.log" &
    SOUND_SERVER_PID=$!
    export PULSE_SERVER=unix:$socket PULSE_CLIENTCONFIG=$SOUND_DIR/client.conf
    local i
    for i in $(seq 100); do
        [ -p "$SOUND_DIR/microphone" ] && pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    if ! pactl info >/dev/null 2>&1; then
        echo "sound rig: the server did not start" >&2
        cat "$SOUND_DIR/server.log" >&2
        return 1
    fi
    SOUND_SPEAKER_RAW=$SOUND_DIR/speaker.raw
    parec --latency-msec=20 -d speaker.monitor --raw --format=s16le --rate=48000 --channels=1 \
        >"$SOUND_SPEAKER_RAW" 2>"$SOUND_DIR/recorder.log" &
    SOUND_RECORDER_PID=$!
    sound_mic_tone 0
}

sound_mic_tone() {
    [ -n "$SOUND_FEEDER_PID" ] && kill "$SOUND_FEEDER_PID" 2>/dev/null && wait "$SOUND_FEEDER_PID" 2>/dev/null
    node "$SOUND_RIG_HERE/mic_feed.js" "$SOUND_DIR/microphone" "$1" &
    SOUND_FEEDER_PID=$!
}

sound_rig_stop() {
    local p
    for p in $SOUND_FEEDER_PID $SOUND_RECORDER_PID $SOUND_SERVER_PID; do
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    SOUND_FEEDER_PID= SOUND_RECORDER_PID= SOUND_SERVER_PID=
    [ -n "$SOUND_DIR" ] && rm -rf "$SOUND_DIR"
    SOUND_DIR=
    unset PULSE_SERVER PULSE_CLIENTCONFIG
}

sound_tone() {
    local input=("$1")
    [[ $1 == *.raw ]] && input=(-t raw -r 48000 -e signed -b 16 -c 1 "$1")
    sox "${input[@]}" -n silence 1 0.05 1% reverse silence 1 0.05 1% reverse stat 2>&1 |
        awk '/^Length/ { s = $3 } /^Rough/ { f = $3 } END { printf "%.2f %d\n", s + 0, f + 0 }'
}

# The sound rig: a private PulseAudio server that gives Wine a speaker and a
# microphone. Sourced, never run. Needs pulseaudio, pulseaudio-utils, node
# and sox.
#
#   sound_rig_start     starts the server with a null-sink speaker (recorded
#                       from its monitor into $SOUND_SPEAKER_RAW, raw 48 kHz
#                       mono s16le) and a pipe-source microphone fed with
#                       silence, both the defaults; exports PULSE_SERVER and
#                       adds sound_rig_stop to the shell's EXIT trap. With
#                       SOUND_MIC_LOG set, the feeder notes there the time of
#                       every change of the microphone's tone (mic_feed.js).
#   sound_mic_tone HZ   feeds the microphone a sine of HZ (0: silence) from now.
#   sound_mic_stop      stops feeding the microphone: it delivers nothing more.
#   sound_rig_stop      ends the feeder, the recorder and the server and
#                       removes the rig's folder.
#   sound_tone FILE HZ  prints "SECONDS SHARE" of the sound in FILE (a WAV file,
#                       or raw 48 kHz mono s16le when the name ends in .raw)
#                       with leading and trailing silence left out: its length
#                       and the share (0..1) of its power within HZ +-30 Hz;
#                       "0.00 0.00" when it is all silence.

SOUND_RIG_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOUND_DIR=
SOUND_SPEAKER_RAW=
SOUND_SERVER_PID=
SOUND_RECORDER_PID=
SOUND_FEEDER_PID=
SOUND_OWNER=

# Runs a command in the background as a process of its own (not a subshell
# that would run the EXIT trap when killed); $! is its process id.
sound_spawn() {
    (
        trap - EXIT
        exec "$@"
    ) &
}

sound_rig_start() {
    SOUND_OWNER=$BASHPID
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
    local previous
    previous=$(trap -p EXIT)
    eval "set -- $previous"
    trap "sound_rig_stop; ${3:-}" EXIT
    sound_spawn env HOME="$SOUND_DIR/home" XDG_RUNTIME_DIR="$SOUND_DIR/run" pulseaudio -n -F "$SOUND_DIR/server.pa" \
        --daemonize=no --exit-idle-time=-1 --log-target=file:"$SOUND_DIR/server.log"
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
    sound_spawn parec --latency-msec=20 -d speaker.monitor --raw --format=s16le --rate=48000 --channels=1 \
        >"$SOUND_SPEAKER_RAW" 2>"$SOUND_DIR/recorder.log"
    SOUND_RECORDER_PID=$!
    sound_mic_tone 0
    sound_spawn node "$SOUND_RIG_HERE/mic_feed.js" "$SOUND_DIR/microphone" "$SOUND_DIR/tone" ${SOUND_MIC_LOG:+"$SOUND_MIC_LOG"}
    SOUND_FEEDER_PID=$!
}

sound_mic_tone() {
    echo "$1" >"$SOUND_DIR/tone.new" && mv "$SOUND_DIR/tone.new" "$SOUND_DIR/tone"
}

# Ends a process of the rig and waits for it; quiet, and never a failure
# (also under set -e).
sound_end() {
    [ -n "$1" ] || return 0
    { kill "$1" && wait "$1"; } 2>/dev/null || true
}

sound_mic_stop() {
    sound_end "$SOUND_FEEDER_PID"
    SOUND_FEEDER_PID=
}

sound_rig_stop() {
    # Only the shell that started the rig ends it, not a subshell of it.
    [ "$BASHPID" = "$SOUND_OWNER" ] || return 0
    local p
    for p in $SOUND_FEEDER_PID $SOUND_RECORDER_PID $SOUND_SERVER_PID; do
        sound_end "$p"
    done
    SOUND_FEEDER_PID= SOUND_RECORDER_PID= SOUND_SERVER_PID=
    [ -z "$SOUND_DIR" ] || rm -rf "$SOUND_DIR"
    SOUND_DIR=
    unset PULSE_SERVER PULSE_CLIENTCONFIG
}

sound_tone() {
    local input=("$1")
    [[ $1 == *.raw ]] && input=(-t raw -r 48000 -e signed -b 16 -c 1 "$1")
    local sound
    sound=$(mktemp --suffix=.wav)
    sox "${input[@]}" "$sound" silence 1 0.05 1% reverse silence 1 0.05 1% reverse 2>/dev/null
    {
        sox "$sound" -n stat 2>&1 | awk '/^Length/ { print $3 } /^RMS +amplitude/ { print $3 }'
        sox "$sound" -n sinc -t 20 $(($2 - 30))-$(($2 + 30)) stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
    } | awk 'NR == 1 { s = $1 } NR == 2 { all = $1 } NR == 3 { band = $1 }
        END { printf "%.2f %.2f\n", s + 0, (all > 0 ? (band / all) ^ 2 : 0) }'
    rm -f "$sound"
}

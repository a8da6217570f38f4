#!/usr/bin/env bash
# The voice capture and playback threads (argument 1: tests/sound's case
# driver) inside a network namespace with only loopback. Everywhere: start
# without a sound server, and voice test mode's tone through the playback's
# test sink into its WAV dump. Under Wine (a driver ending in .exe) also on
# the devices of the sound rig: a 440 Hz microphone recorded, decoded and
# played back onto the speaker, and a microphone that stops.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$1
source "$here/../media/netns.bash"
own_network "${BASH_SOURCE[0]}" "$@"
source "$here/../../scripts/env.sh"
source "$here/rig.sh"
work=$(mktemp -d)
cleanup() {
    [[ $driver == *.exe ]] && "$ZUNA_WINESERVER" -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
status=0

source "$here/../media/driver.bash"
run() { run_driver 60 "$@"; }
# expect_tone LABEL FILE SECONDS: at least SECONDS of sound in FILE, at least
# 80 % of its power at 440 Hz.
expect_tone() {
    local seconds share
    read -r seconds share < <(sound_tone "$2" 440)
    echo "$1: $seconds s, $share of it at 440 Hz"
    if ! awk -v s="$seconds" -v p="$share" -v min="$3" 'BEGIN { exit !(s >= min && p >= 0.8) }'; then
        echo "FAILED: $1 holds no $3 s of 440 Hz"
        status=1
    fi
}

# No sound server at all: a socket that does not exist, nothing spawned.
echo "autospawn = no" >"$work/client.conf"
PULSE_SERVER=unix:$work/no-server PULSE_CLIENTCONFIG=$work/client.conf run no-device || status=1

ZUNA_VOICE_TEST=1 ZUNA_TEST_TONE=440 ZUNA_VOICE_DUMP=$(driver_path "$work/dump.wav") run test-tone 4 || status=1
dump_bytes=$(($(stat -c %s "$work/dump.wav" 2>/dev/null || echo 0) - 44))
if [ $dump_bytes -le 0 ] || [ $((dump_bytes % 1920)) -ne 0 ]; then
    echo "FAILED: the dump holds $dump_bytes bytes of samples, not whole frames"
    status=1
fi
expect_tone dump "$work/dump.wav" 3.5

if [[ $driver == *.exe ]]; then
    sound_rig_start || exit 1
    sound_mic_tone 440
    # Device 7 does not exist: both threads fall back to the default device.
    run loop 4 7 "$(driver_path "$work/decoded.wav")" || status=1
    sleep 0.3
    cp "$SOUND_SPEAKER_RAW" "$work/speaker.raw"
    expect_tone decoded "$work/decoded.wav" 3.5
    expect_tone speaker "$work/speaker.raw" 3.5

    # The microphone stops a second after the capture started.
    (sleep 1 && sound_mic_stop) &
    stopper=$!
    run lost || status=1
    wait $stopper
fi
exit $status

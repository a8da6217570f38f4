#!/usr/bin/env bash
# Push-to-talk between programs that enter the room directly in voice test
# mode, against the local service and its media double inside a network of
# their own with only loopback. Argument 1: zuna.exe; argument 2: the case:
#   two-clients  Alice talks a 440 Hz tone for 5 s (ZUNA_AUTO_TALK=2,5), Bob
#                records the room into his dump: at least 3 s of 440 Hz in
#                whole 1920-byte frames; Alice's log shows the floor's steps;
#                no session id of the service's log is in a voice log.
#   lost-publication  as two-clients, but the media server refuses Alice's
#                first publication and then grants again the permission it
#                had granted: she publishes again and Bob hears the tone.
#   subscriber-failed  Alice's first subscriber connection cannot connect
#                (a wrong DTLS fingerprint): her voice connection closes with
#                "subscriber-failed", connects again and records Bob's tone.
#   leave-live   Alice pictured while live in English and Arabic, then leaving
#                while live: one release, the program ends within 6 s.
#   never-join   the media server never answers the join: "closed:
#                ping-timeout" about 30 s after "connecting to", then again
#                "connecting to".
#   no-microphone  the Windows tests TalkLive.* beside zuna.exe: the talk
#                button of a joined room without a sound server, pictured,
#                and with a stand-in microphone.
#   rig-speaker  as two-clients, but Bob plays on a real wave device of the
#                sound rig (tests/sound/rig.sh): its speaker holds 440 Hz.
#   browser-tone a browser participant (livekit-client in headless Chromium,
#                its microphone a WAV file of a 440 Hz tone) publishes in
#                Bob's room: at least 3 s of 440 Hz in Bob's dump.
# In the network of tests/media/world.bash instead, where the service and its
# media double are on the server's address and Bob is in namespace a:
#   world-two-clients     as two-clients, Alice in namespace b, over IPv4;
#   world-two-clients-v6  the same with the double's candidates on IPv6 only;
#   world-relay           as two-clients, Alice behind the NAT (namespace c):
#                         her media goes through the TURN relay;
#   world-browser-tone    as browser-tone, the browser in namespace b.
# Pictures stay in ZUNA_VOICE_PICTURES when it names a folder.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case ${2:-} in
world-*)
    source "$here/world.bash"
    [ "$2" = world-two-clients-v6 ] && WORLD_MEDIA_HOST=$WORLD_SERVER6
    own_world "${BASH_SOURCE[0]}" "$@"
    ;;
*)
    source "$here/netns.bash"
    own_network "${BASH_SOURCE[0]}" "$@"
    ;;
esac
source "$here/case.bash" voice "$1" "$2"
source "$here/clients.bash"

# in_order FILE TEXT...: true when the texts appear in the file in this order.
in_order() {
    local file=$1 line=0 at
    shift
    for text in "$@"; do
        at=$(grep -nF "$text" "$file" | awk -F: -v after="$line" '$1 > after { print $1; exit }')
        [ -n "$at" ] || { echo "voice: \"$text\" missing after line $line of $(basename "$file")"; return 1; }
        line=$at
    done
}

# Milliseconds of the day of a voice log line's time stamp.
stamp_ms() {
    awk '{ split($1, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }' <<<"$1"
}

# tone_at_least WAV WHAT: fails unless the WAV file holds at least 3 s of 440 Hz.
tone_at_least() {
    local seconds
    seconds=$(python3 "$here/tone_seconds.py" "$1" 440) || mark_failed "$2"
    echo "voice: $2 holds ${seconds:-0} s of 440 Hz"
    awk -v s="${seconds:-0}" 'BEGIN { exit !(s >= 3) }' || mark_failed "less than 3 s of 440 Hz in $2"
}

keep_pictures() {
    [ -n "${ZUNA_VOICE_PICTURES:-}" ] && [ -d "$ZUNA_VOICE_PICTURES" ] && cp "$work"/*.png "$ZUNA_VOICE_PICTURES"/
    return 0
}

# selected_pair WHO PATTERN: fails unless WHO's media layer selected a pair
# whose text matches the pattern (grep -E).
selected_pair() {
    local pairs
    pairs=$(grep -a 'ice: selected ' "$work/$1-rtc.log" 2>/dev/null)
    echo "voice: $1's selected pairs:"
    sed 's/^/    /' <<<"$pairs"
    grep -qE "$2" <<<"$pairs" || mark_failed "no pair of $1 matches $2"
}

case $case in
world-two-clients | world-two-clients-v6 | world-relay)
    client_place[Alice]=b
    [ "$case" = world-relay ] && client_place[Alice]=c
    ;;
esac

case $case in
two-clients | lost-publication | world-two-clients | world-two-clients-v6 | world-relay)
    # A lost publication costs a second publication's set-up: Alice talks longer.
    talk=5
    if [ "$case" = lost-publication ]; then
        post /__test/media/reject-add-track '{"regrant":true}' >/dev/null
        talk=10
    fi
    client Bob en $((talk * 1000 + 12000)) ZUNA_VOICE_DUMP="$(winpath "$work/bob.wav")" &
    bob=$!
    wait_line "$work/Bob.log" joined 40 || mark_failed "Bob's connection never joined"
    client Alice en $((talk * 1000 + 8000)) ZUNA_TEST_TONE=440 ZUNA_AUTO_TALK=2,$talk
    wait "$bob"
    for who in Alice Bob; do
        [ "$(cat "$work/$who.rc")" = 0 ] || mark_failed "$who exited with $(cat "$work/$who.rc")"
    done
    in_order "$work/Alice.log" "joined" "auto-talk start" "talk: requesting" "talk: granted" "talk: live" \
        "auto-talk stop" "talk: released" || mark_failed "Alice's floor"
    if [ "$case" = lost-publication ]; then
        in_order "$work/Alice.log" "talk: publishing" "talk: publish lost" "permission granted" "talk: publishing" \
            "talk: live" || mark_failed "Alice did not publish again"
    fi
    tone_at_least "$work/bob.wav" "Bob's dump"
    # Every session id the service saw, in request bodies and paths.
    curl -s "$url/__test/log" | grep -o 'sessionId[^A-Za-z0-9]*[A-Za-z0-9_-]\{8,\}' |
        grep -o '[A-Za-z0-9_-]\{8,\}$' | sort -u >"$work/ids"
    [ -s "$work/ids" ] || mark_failed "no session id in the service's log"
    if grep -qFf "$work/ids" "$work/Alice.log" "$work/Bob.log"; then
        mark_failed "a session id in a voice log: $(grep -hoFf "$work/ids" "$work/Alice.log" "$work/Bob.log" | head -1)"
    fi
    grep -q '^[0-9:.]* lk: joined as [0-9a-f]\{8\}' "$work/Alice.log" || mark_failed "the media client's join line lost"
    case $case in
    world-two-clients)
        selected_pair Bob "candidate:.* 203\.0\.113\.2 .* -> candidate:.* 198\.51\.100\.10 "
        selected_pair Alice "candidate:.* 203\.0\.113\.66 .* -> candidate:.* 198\.51\.100\.10 "
        ;;
    world-two-clients-v6)
        selected_pair Bob "candidate:.* 2001:db8:a::2 .* -> candidate:.* 2001:db8:1::10 "
        selected_pair Alice "candidate:.* 2001:db8:b::2 .* -> candidate:.* 2001:db8:1::10 "
        ;;
    world-relay) selected_pair Alice "typ relay.* -> " ;;
    esac
    ;;
subscriber-failed)
    post /__test/media/break-subscriber '{}' >/dev/null
    client Alice en 40000 ZUNA_VOICE_DUMP="$(winpath "$work/alice.wav")" &
    alice=$!
    wait_line "$work/Alice.log" joined 40 || mark_failed "Alice's connection never joined"
    client Bob en 32000 ZUNA_TEST_TONE=440 ZUNA_AUTO_TALK=2,25
    wait "$alice"
    in_order "$work/Alice.log" "joined" "closed: subscriber-failed" "connecting to" "joined" ||
        mark_failed "Alice's connection did not come back"
    tone_at_least "$work/alice.wav" "Alice's dump"
    ;;
leave-live)
    for lang in en ar; do
        post /__test/reset '{}' >/dev/null
        rm -f "$work/Alice.log"
        start=$(date +%s%N)
        client Alice "$lang" 9000 ZUNA_TEST_TONE=440 ZUNA_AUTO_TALK=2,0
        ended=$(date +%s%N)
        [ "$(cat "$work/Alice.rc")" = 0 ] || mark_failed "$lang: exit code $(cat "$work/Alice.rc")"
        [ -s "$work/Alice-$lang.png" ] || { mark_failed "$lang: no picture"; continue; }
        grep -q "talk: live" "$work/Alice.log" || mark_failed "$lang: never live"
        grep -q "talk: released" "$work/Alice.log" && mark_failed "$lang: released before leaving"
        releases=$(curl -s "$url/__test/log" | jq '[.[] | select(.path=="/api/v1/room/voice/release")] | length')
        [ "$releases" = 1 ] || mark_failed "$lang: $releases releases"
        after=$(((ended - $(date -r "$work/Alice-$lang.png" +%s%N)) / 1000000))
        echo "voice: $lang: the program ended ${after} ms after its picture ($(((ended - start) / 1000000)) ms in all)"
        [ "$after" -le 6000 ] || mark_failed "$lang: the program took $after ms to end after leaving"
    done
    keep_pictures
    ;;
never-join)
    [ "$(post /__test/media/never-join '{"on":true}')" = '{"ok":true}' ] || mark_failed "never-join refused"
    client Alice en 45000
    [ "$(cat "$work/Alice.rc")" = 0 ] || mark_failed "exit code $(cat "$work/Alice.rc")"
    in_order "$work/Alice.log" "connecting to" "closed: ping-timeout" "connecting to" || mark_failed "no retry"
    first=$(grep -m1 -F "connecting to" "$work/Alice.log")
    closed=$(grep -m1 -F "closed: ping-timeout" "$work/Alice.log")
    gap=$(($(stamp_ms "$closed") - $(stamp_ms "$first")))
    echo "voice: closed ${gap} ms after connecting"
    [ "$gap" -ge 28000 ] && [ "$gap" -le 36000 ] || mark_failed "the close came after $gap ms"
    ;;
browser-tone | world-browser-tone)
    source "$here/page.bash"
    sox -n -r 48000 -b 16 -c 1 "$work/tone.wav" synth 10 sine 440 vol 0.5 || mark_failed "no tone file"
    [ "$case" = world-browser-tone ] && export PAGE_PLACE=b
    PAGE_TIMEOUT=120 start_page "$url" "$work" browser "$work/tone.wav" "room=us1002&publish=audio"
    wait_page "$url" browser 60 || mark_failed "the browser did not publish"
    client Bob en 15000 ZUNA_VOICE_DUMP="$(winpath "$work/bob.wav")"
    [ "$(cat "$work/Bob.rc")" = 0 ] || mark_failed "Bob exited with $(cat "$work/Bob.rc")"
    tone_at_least "$work/bob.wav" "Bob's dump of the browser"
    if [ "$failed" != 0 ]; then
        curl -s "$url/__test/media/page-reports" | jq -c '.reports.browser | {state, error, local}'
        tail -5 "$work/chromium.log"
    fi
    ;;
rig-speaker)
    source "$root/tests/sound/rig.sh"
    sound_rig_start || { echo "voice: $case FAILED: no sound rig"; exit 1; }
    client Bob en 17000 ZUNA_VOICE_TEST=0 &
    bob=$!
    wait_line "$work/Bob.log" joined 40 || mark_failed "Bob's connection never joined"
    client Alice en 13000 ZUNA_TEST_TONE=440 ZUNA_AUTO_TALK=2,5
    wait "$bob"
    # The recording in whole 20 ms frames, as a WAV file.
    size=$(stat -c %s "$SOUND_SPEAKER_RAW")
    head -c $((size / 1920 * 1920)) "$SOUND_SPEAKER_RAW" |
        sox -t raw -r 48000 -e signed -b 16 -c 1 - "$work/speaker.wav"
    [ -n "${ZUNA_VOICE_PICTURES:-}" ] && cp "$work/speaker.wav" "$ZUNA_VOICE_PICTURES/"
    tone_at_least "$work/speaker.wav" "Bob's speaker recording"
    ;;
no-microphone)
    tests="$(dirname "$exe")/zuna_win_tests.exe"
    ZUNA_TEST_VOICE_URL=$url ZUNA_TEST_VOICE_PICTURES=$(winpath "$work") \
        run_on_display "$tests" --gtest_filter='*TalkLive*' >"$work/tests.out" 2>&1
    rc=$?
    tr -d '\r' <"$work/tests.out" | grep -v '^\[ *\(RUN\|OK\) *\]'
    grep -q '^\[  PASSED  \] 6 tests' <(tr -d '\r' <"$work/tests.out") && [ "$rc" = 0 ] || mark_failed "TalkLive (exit $rc)"
    keep_pictures
    ;;
*)
    echo "voice: unknown case $case"
    exit 2
    ;;
esac
[ "$failed" = 0 ] || { echo "--- Alice"; cat "$work/Alice.log" 2>/dev/null; cat "$work"/*.out | tail -20; }
[ "$failed" = 0 ] && echo "voice: $case ok"
exit $failed

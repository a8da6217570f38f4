#!/usr/bin/env bash
# Watching cameras between programs and a browser, against the local service
# and its media double inside a network of their own with only loopback.
# Argument 1: zuna.exe; argument 2: the case:
#   browser      a browser participant (livekit-client in headless Chromium,
#                Chromium's fake camera at 320x240) publishes as the camera of
#                "Cam", a room user the test logs in and answers for; Bob
#                (--auto-view 3000 Cam --cam-snap P) asks, is accepted, logs
#                "viewer first picture 320x240", his pictures keep coming and
#                P.view.png shows them.
#   browser-loss the same while the media double holds back 3 % of the video
#                packets from its subscribers: Bob's pictures keep coming, his
#                NACKs fetch held-back packets and his key-frame requests reach
#                the browser.
#   two-programs Alice publishes the synthetic camera (ZUNA_CAM_TEST=1,
#                ZUNA_CAM_ACCEPT_ALL=1, --auto-cam 500); Bob (--auto-view 3000
#                Alice --cam-snap P) logs "viewer first picture 320x240",
#                P.view.png shows the moving test picture and Alice's
#                my-camera window lists Bob as a watcher while he watches.
# Pictures stay in ZUNA_CAMERA_PICTURES when it names a folder.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/netns.bash"
own_network "${BASH_SOURCE[0]}" "$@"
source "$here/case.bash" camera "$1" "$2"
source "$here/clients.bash"
source "$here/page.bash"

# The "viewer stats" lines of a camera log: "SECONDS DECODED" a line.
decoded_over_time() {
    grep -a 'app: viewer stats ' "$1" | awk '{ split($1, t, /[:.]/); s = t[1] * 3600 + t[2] * 60 + t[3];
        for (i = 1; i <= NF; i++) if ($i ~ /^decoded=/) { sub("decoded=", "", $i); print s, $i } }'
}

# The picture's video area is not one colour: the mean deviation of its
# pixels is above 3 %.
shows_video() {
    local deviation
    deviation=$(convert "$1" -crop 176x144+1+61 +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)
    echo "camera: $(basename "$1"): deviation $deviation"
    awk -v d="${deviation:-0}" 'BEGIN { exit !(d > 0.03) }'
}

# watching LOG PICTURE: Bob's first picture, pictures in his last seconds
# and a picture of the video.
watching() {
    grep -q 'app: viewer first picture 320x240' "$1" || mark_failed "no \"viewer first picture 320x240\" in Bob's log"
    decoded_over_time "$1" >"$work/decoded"
    echo "camera: Bob's decoded pictures over time: $(awk '{ printf "%s ", $2 }' "$work/decoded")"
    # The last 4 s of stats lines decode pictures: they keep coming.
    awk 'NR > 1 { t[NR] = $1; d[NR] = $2 } END {
            if (NR < 3) exit 1
            for (i = NR; i > 1 && t[NR] - t[i] < 4; i--) {}
            exit !(d[NR] - d[i] >= 10) }' "$work/decoded" || mark_failed "Bob's pictures stopped coming"
    [ -s "$2" ] || { mark_failed "no viewer picture"; return; }
    shows_video "$2" || mark_failed "the viewer picture shows no video"
    [ -n "${ZUNA_CAMERA_PICTURES:-}" ] && [ -d "$ZUNA_CAMERA_PICTURES" ] && cp "$2" "$ZUNA_CAMERA_PICTURES/$case.view.png"
    return 0
}

# no_session_ids LOG...: no session id that the service saw (in request
# bodies and paths) stands in the camera logs.
no_session_ids() {
    curl -s "$url/__test/log" | grep -o 'sessionId[^A-Za-z0-9]*[A-Za-z0-9_-]\{8,\}' |
        grep -o '[A-Za-z0-9_-]\{8,\}$' | sort -u >"$work/ids"
    [ -s "$work/ids" ] || mark_failed "no session id in the service's log"
    if grep -qFf "$work/ids" "$@"; then
        mark_failed "a session id in a camera log: $(grep -hoFf "$work/ids" "$@" | head -1)"
    fi
}

# answer_requests SESSION SECONDS: accepts every camera request to SESSION
# for that long, as its camera window would.
answer_requests() {
    local cursor=0 reply
    for _ in $(seq 1 $(($2 * 2))); do
        reply=$(curl -s "$url/api/v1/room/state?sessionId=$1&after=$cursor")
        cursor=$(jq -r '.cursor // 0' <<<"$reply")
        for id in $(jq -r '.events[]? | select(.type == "cameraRequest") | .requestId' <<<"$reply"); do
            post /api/v1/room/camera/respond "{\"sessionId\":\"$1\",\"requestId\":\"$id\",\"action\":\"accept\"}" >/dev/null
            echo "camera: accepted request $id"
        done
        sleep 0.5
    done
}

case $case in
browser | browser-loss)
    cam=$(post /api/v1/room/login '{"roomKey":"us1002","username":"Cam","mode":0,"password":"","password2":"","clientId":"c-cam","avatar":5}' |
        jq -r '.sessionId // empty')
    [ -n "$cam" ] || { echo "camera: $case FAILED: Cam could not log in"; exit 1; }
    PAGE_TIMEOUT=150 start_page "$url" "$work" "$cam:camera" "" "room=us1002&publish=video"
    wait_page "$url" "$cam:camera" 60 || mark_failed "the browser did not publish"
    [ "$case" = browser-loss ] && control media/video-loss '{"share":0.03}'
    answer_requests "$cam" 40 &
    answering=$!
    client Bob en 25000 ZUNA_CAM_LOG="$(winpath "$work/bob-cam.log")" -- --auto-view 3000 Cam --cam-snap "$(winpath "$work/P")"
    kill "$answering" 2>/dev/null
    [ "$(cat "$work/Bob.rc")" = 0 ] || mark_failed "Bob exited with $(cat "$work/Bob.rc")"
    watching "$work/bob-cam.log" "$work/P.view.png"
    no_session_ids "$work/bob-cam.log"
    if [ "$case" = browser-loss ]; then
        track=$(curl -s "$url/__test/media/state" |
            jq -c --arg who "$cam:camera" '.participants[] | select(.identity == $who) | .tracks[] | select(.kind == "video")')
        echo "camera: the browser's video track at the double: $track"
        [ "$(jq -r '.dropped // 0' <<<"$track")" -gt 0 ] || mark_failed "nothing was held back"
        [ "$(jq -r '.resent // 0' <<<"$track")" -gt 0 ] || mark_failed "no NACK fetched a held-back packet"
        # Bob's key-frame requests (the one of a new track and those of
        # losses that NACKs did not repair in time) reach the browser.
        pli=$(grep -a 'app: viewer stats ' "$work/bob-cam.log" | tail -1 | sed -n 's/.* pli=\([0-9]*\).*/\1/p')
        echo "camera: Bob asked for ${pli:-0} key frames after losses"
        [ "$(jq -r '.plis // 0' <<<"$track")" -gt 0 ] || mark_failed "no key-frame request reached the browser"
    fi
    if [ "$failed" != 0 ]; then
        curl -s "$url/__test/media/page-reports" | jq -c --arg who "$cam:camera" '.reports[$who] | {state, error, local}'
        tail -5 "$work/chromium.log"
    fi
    ;;
two-programs)
    client Alice en 30000 ZUNA_CAM_TEST=1 ZUNA_CAM_ACCEPT_ALL=1 ZUNA_CAM_LOG="$(winpath "$work/alice-cam.log")" \
        -- --auto-cam 500 &
    alice=$!
    wait_line "$work/Alice.log" joined 40 || mark_failed "Alice's connection never joined"
    client Bob en 20000 ZUNA_CAM_LOG="$(winpath "$work/bob-cam.log")" -- --auto-view 3000 Alice --cam-snap "$(winpath "$work/P")"
    wait "$alice"
    for who in Alice Bob; do
        [ "$(cat "$work/$who.rc")" = 0 ] || mark_failed "$who exited with $(cat "$work/$who.rc")"
    done
    watching "$work/bob-cam.log" "$work/P.view.png"
    grep -q 'app: event cameraRequest requested ' "$work/alice-cam.log" || mark_failed "Alice saw no request"
    echo "camera: Alice's watcher lists: $(grep -a 'app: my camera: watchers listed:' "$work/alice-cam.log" |
        sed 's/.*listed: *//; s/\r$//' | awk '{ printf "[%s] ", $0 }')"
    grep -aqE "app: my camera: watchers listed: (.*, )?Bob(, .*)?"$'\r'"?\$" "$work/alice-cam.log" ||
        mark_failed "Alice's camera window never listed Bob as a watcher"
    no_session_ids "$work/bob-cam.log" "$work/alice-cam.log"
    ;;
*)
    echo "camera: unknown case $case"
    exit 2
    ;;
esac
if [ "$failed" != 0 ]; then
    echo "--- Bob's camera log"
    tail -30 "$work/bob-cam.log" 2>/dev/null
    tail -n 20 "$work"/*.out
fi
[ "$failed" = 0 ] && echo "camera: $case ok"
exit $failed

#!/usr/bin/env bash
# The own camera published to the room, against the local service and its
# media double inside a network of their own with only loopback. Argument 1:
# zuna.exe; argument 2: the case:
#   window   the Windows tests CamLive.* beside zuna.exe: the my-camera window
#            live with the synthetic camera, a view request, the watcher, the
#            pause; and without a camera "No webcam found"; pictured in
#            English and Arabic.
#   browser  Alice enters by direct entry with the synthetic camera, accepts
#            every request and opens her camera window (--auto-cam 500); a
#            browser participant (livekit-client in headless Chromium)
#            decodes her camera at 320x240. Her camera log holds the
#            publisher's and the media client's lines and no session id of
#            the service's log.
# Pictures stay in ZUNA_CAM_PICTURES when it names a folder.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/netns.bash"
own_network "${BASH_SOURCE[0]}" "$@"
source "$here/case.bash" camera "$1" "$2"
source "$here/clients.bash"

keep_pictures() {
    [ -n "${ZUNA_CAM_PICTURES:-}" ] && [ -d "$ZUNA_CAM_PICTURES" ] && cp "$work"/*.png "$ZUNA_CAM_PICTURES"/
    return 0
}

case $case in
window)
    tests="$(dirname "$exe")/zuna_win_tests.exe"
    ZUNA_TEST_CAM_URL=$url ZUNA_TEST_CAM_PICTURES=$(winpath "$work") \
        run_on_display "$tests" --gtest_filter='*CamLive*' >"$work/tests.out" 2>&1
    rc=$?
    tr -d '\r' <"$work/tests.out" | grep -v '^\[ *\(RUN\|OK\) *\]'
    grep -q '^\[  PASSED  \] 4 tests' <(tr -d '\r' <"$work/tests.out") && [ "$rc" = 0 ] || mark_failed "CamLive (exit $rc)"
    keep_pictures
    ;;
browser)
    source "$here/page.bash"
    PAGE_TIMEOUT=120 start_page "$url" "$work" watcher "" "room=us1002&publish="
    client Alice en 30000 ZUNA_CAM_TEST=1 ZUNA_CAM_ACCEPT_ALL=1 ZUNA_CAM_LOG="$(winpath "$work/Alice-cam.log")" \
        -- --auto-cam 500 --cam-snap "$(winpath "$work/Alice")" &
    alice=$!
    # The page's view of a ":camera" participant: frames decoded, width and height.
    decoded=
    for _ in $(seq 1 160); do
        decoded=$(curl -s "$url/__test/media/page-reports" | jq -r '[.reports.watcher.remote[]? |
            select(.identity | endswith(":camera")) | .stats[]? | select(.kind == "video") |
            "\(.framesDecoded) \(.width)x\(.height)"] | first // empty')
        [ -n "$decoded" ] && [ "${decoded%% *}" -ge 30 ] && break
        sleep 0.25
    done
    echo "camera: the browser decoded ${decoded:-nothing}"
    [ -n "$decoded" ] && [ "${decoded%% *}" -ge 30 ] || mark_failed "the browser decoded too few frames"
    [ "${decoded#* }" = 320x240 ] || mark_failed "the browser's picture is not 320x240"
    wait "$alice"
    [ "$(cat "$work/Alice.rc")" = 0 ] || mark_failed "Alice exited with $(cat "$work/Alice.rc")"
    log=$work/Alice-cam.log
    for line in "app: camera: start" "app: camera: token" "app: camera: publishing video" \
        "app: camera: publish ready" "app: sent video frame #1 (" "app: lk: joined as "; do
        grep -qF "$line" "$log" || mark_failed "no \"$line\" in the camera log"
    done
    # Every session id the service saw, in request bodies and paths.
    curl -s "$url/__test/log" | grep -o 'sessionId[^A-Za-z0-9]*[A-Za-z0-9_-]\{8,\}' |
        grep -o '[A-Za-z0-9_-]\{8,\}$' | sort -u >"$work/ids"
    [ -s "$work/ids" ] || mark_failed "no session id in the service's log"
    if grep -qFf "$work/ids" "$log"; then
        mark_failed "a session id in the camera log: $(grep -hoFf "$work/ids" "$log" | head -1)"
    fi
    grep -q 'app: lk: joined as [0-9a-f]\{8\}:camera' "$log" || mark_failed "the camera's identity is not tagged"
    if [ "$failed" != 0 ]; then
        curl -s "$url/__test/media/page-reports" | jq -c '.reports.watcher | {state, error, remote}'
        tail -5 "$work/chromium.log"
        tail -30 "$log"
    fi
    keep_pictures
    ;;
*)
    echo "camera: unknown case $case"
    exit 2
    ;;
esac
[ "$failed" = 0 ] && echo "camera: $case ok"
exit $failed

#!/usr/bin/env bash
# The media client's cases (argument 1: the driver; further arguments name
# cases) against the media double of two local services, plain and https,
# inside a network namespace with only loopback. With MEDIA_PAGE set, the
# double's test page joins the plain service's room "demo" in Chromium
# (MEDIA_PAGE_AUDIO: a WAV file for its microphone). MEDIA_TIMEOUT bounds the
# driver (seconds, 170 by default). With MEDIA_WORLD set, all of it runs in
# the network of tests/media/world.bash instead: the services on the server's
# address, the driver in namespace a, the page in namespace b.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$1
if [ -n "${MEDIA_WORLD:-}" ]; then
    source "$here/world.bash"
    own_world "${BASH_SOURCE[0]}" "$@"
    export PAGE_PLACE=b
else
    source "$here/netns.bash"
    own_network "${BASH_SOURCE[0]}" "$@"
fi
source "$here/../../scripts/env.sh"
shift
work=$(mktemp -d)
pids=()
cleanup() {
    [[ $driver == *.exe ]] && /usr/lib/wine/wineserver -k 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# start NAME ARGS...: a service whose first lines land in $work/NAME.
start() {
    local name=$1
    shift
    "$ZUNA_ROOT/scripts/devservice" "$@" >"$work/$name" 2>"$work/$name.err" &
    pids+=($!)
}
start plain
start tls --https
for _ in $(seq 200); do
    [ -s "$work/plain" ] && grep -q '^wrongca=' "$work/tls" 2>/dev/null && break
    sleep 0.1
done
grep -q '^wrongca=' "$work/tls" || { echo "media: the services did not start"; cat "$work"/*.err; exit 1; }
if [ -n "${MEDIA_PAGE:-}" ]; then
    source "$here/page.bash"
    PAGE_TIMEOUT=$((${MEDIA_TIMEOUT:-170} + 20)) start_page "$(head -n 1 "$work/plain")" "$work" page \
        "${MEDIA_PAGE_AUDIO:-}"
    pids+=("$page_pid")
fi
source "$here/driver.bash"
rtc_log=${MEDIA_RTC_LOG:-$work/rtc.log}
export MEDIA_URL=$(head -n 1 "$work/plain") MEDIA_TLS_URL=$(head -n 1 "$work/tls")
export MEDIA_CA=$(winpath "$(sed -n 's/^ca=//p' "$work/tls")")
export MEDIA_WRONG_CA=$(winpath "$(sed -n 's/^wrongca=//p' "$work/tls")")
export ZUNA_RTC_LOG=$(winpath "$rtc_log")
run_driver "${MEDIA_TIMEOUT:-170}" "$@"
rc=$?
# The page's own account, when something failed with it in the room.
if [ "$rc" -ne 0 ] && [ -n "${MEDIA_PAGE:-}" ]; then
    curl -s --noproxy '*' "$(head -n 1 "$work/plain")/__test/media/page-reports" | head -c 6000
    echo
fi
ZUNA_RTC_LOG=$rtc_log
# The layer's log: filled with the layer's lines and never with a token (a
# query value or the token itself, whose JWT header is the same for all); in
# a missing folder, not written at all (and the cases still pass).
if [ ! -d "$(dirname "$ZUNA_RTC_LOG")" ]; then
    [ -e "$ZUNA_RTC_LOG" ] && { echo "media: rtc-log FAILED: written into a missing folder"; rc=1; }
elif ! grep -q '^ws: open$' "$ZUNA_RTC_LOG"; then
    echo "media: rtc-log FAILED: no line of the layer's WebSocket"
    rc=1
elif grep -q -e 'access_token=[^*&]' -e 'eyJhbGciOi' "$ZUNA_RTC_LOG"; then
    echo "media: rtc-log FAILED: a token in the layer's log"
    rc=1
fi
exit $rc

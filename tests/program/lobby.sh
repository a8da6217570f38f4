#!/usr/bin/env bash
# The lobby against the local chat service: --lobby-snap marks PICTURE.ready
# and then saves the lobby's picture after the first room-list reply and exits
# 0, in English and Arabic and after a server error; --lobby-login-selftest
# passes with an isolated data folder and refuses to run (2) without one.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1


# snap NAME ARGS...: a lobby picture that shows the featured category selected.
snap() {
    local name=$1
    shift
    run --server "$url" --lobby-snap "$name" "$@"
    [ "$rc" -eq 0 ] || fail "$name: exit code $rc"
    [ -s "$name" ] || fail "$name: no picture"
    [ -e "$name.ready" ] && [ ! "$name.ready" -nt "$name" ] || fail "$name: no ready mark before the picture"
    [ "$(pixel "$name" 220 45)" = "srgb(164,217,227)" ] || fail "$name: the featured category is not selected"
    curl -s "$url/__test/log" | grep -q '"path":"/api/v1/rooms"' || fail "$name: no room-list request"
    curl -s -X POST "$url/__test/reset" >/dev/null
    echo "$name $(identify -format '%wx%h' "$name")"
}

snap en.png
snap ar.png --lang ar
curl -s -X POST "$url/__test/script" -d '{"path":"/api/v1/rooms","status":500,"json":{"ok":false}}' >/dev/null
snap error.png
# A featured room's row is painted in the room list after a good reply only.
[ "$(pixel en.png 650 45)" = "srgb(227,240,255)" ] || fail "en.png: no featured room row"
[ "$(pixel error.png 650 45)" = "srgb(255,255,255)" ] || fail "error.png: rooms after a server error"

run --lobby-login-selftest selftest.txt
[ "$rc" -eq 0 ] || { echo "self-test exit code $rc"; cat selftest.txt; exit 1; }
grep -q '^SUMMARY passed=[0-9]* failed=0' selftest.txt || { cat selftest.txt; exit 1; }
[ -s selftest.txt.loading.png ] || fail "no loading picture"

ZUNA_DATA_DIR= run --lobby-login-selftest refused.txt
[ "$rc" -eq 2 ] || fail "without a data folder: exit code $rc"
grep -q '^FAIL Selftest requires isolated ZUNA_DATA_DIR' refused.txt || fail "without a data folder: $(cat refused.txt)"
echo "lobby ok"

#!/usr/bin/env bash
# The room-session self-tests: --protocol-selftest passes its 28 checks, a
# result file that cannot be opened gives 2 and writes nothing; the reconnect
# test builds the room form first and, while the pack has no room form,
# fails there: its first line is FAIL, no summary follows, and it exits 1.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"

run --protocol-selftest protocol.txt
[ "$rc" -eq 0 ] || fail "protocol: exit code $rc: $(cat protocol.txt)"
[ "$(grep -c '^PASS ' protocol.txt)" -eq 28 ] || fail "protocol: $(cat protocol.txt)"
[ "$(tail -n 1 protocol.txt)" = "SUMMARY passed=28 failed=0" ] || fail "protocol summary: $(tail -n 1 protocol.txt)"

run --protocol-selftest no/such/folder/protocol.txt
[ "$rc" -eq 2 ] || fail "protocol into a missing folder: exit code $rc"
[ ! -e no ] || fail "protocol into a missing folder wrote something"

run --room-reconnect-selftest reconnect.txt
if ! grep -q '^SUMMARY ' reconnect.txt; then
    [ "$rc" -eq 1 ] || fail "reconnect without a room form: exit code $rc"
    [ "$(cat reconnect.txt)" = "FAIL Recovered room and original reconnect panel build offline" ] ||
        fail "reconnect without a room form: $(cat reconnect.txt)"
else
    [ "$rc" -eq 0 ] || fail "reconnect: exit code $rc: $(cat reconnect.txt)"
    [ "$(tail -n 1 reconnect.txt)" = "SUMMARY passed=15 failed=0" ] || fail "reconnect: $(cat reconnect.txt)"
    for picture in reconnect.txt.reconnecting.png reconnect.txt.private-rejected.png; do
        [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no picture $picture"
    done
fi
echo "room self-tests ok"

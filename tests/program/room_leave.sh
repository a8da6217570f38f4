#!/usr/bin/env bash
# The leave is not lost at the exit: ten direct entries (--room, --user,
# --room-snapshot), each ending at once after its picture, each leave
# exactly one leave request in the service's log.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

leaves() { curl -s "$url/__test/log" | jq '[.[] | select(.path=="/api/v1/room/leave")] | length'; }

for run in $(seq 1 10); do
    curl -s -X POST "$url/__test/reset" -H 'Content-Type: application/json' -d '{}' >/dev/null
    run_on_display "$exe" --server "$url" --room us1002 --user "Guest$run" \
        --room-snapshot "$(winpath "$work/room-$run.png")" --snap-delay 200 >>"$work/wine.log" 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || { cat "$work/wine.log"; fail "run $run: exit code $rc"; }
    [ -s "$work/room-$run.png" ] || fail "run $run: no picture"
    n=$(leaves)
    [ "$n" -eq 1 ] || fail "run $run: $n leave requests"
done
echo "room leave ok"

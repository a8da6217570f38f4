#!/usr/bin/env bash
# --room-presentation-test: 42 passing result lines, the summary and exit 0;
# an output in a missing folder gives 2 and writes nothing.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"

run --room-presentation-test presentation.txt
[ "$(wc -l <presentation.txt)" -eq 43 ] || fail "presentation: $(cat presentation.txt)"
head -n 42 presentation.txt | grep -v '^PASS ' && fail "presentation: a check failed"
[ "$(tail -n 1 presentation.txt)" = "SUMMARY passed=42 failed=0" ] ||
    fail "presentation summary: $(tail -n 1 presentation.txt)"
[ "$rc" -eq 0 ] || fail "presentation: exit code $rc"

run --room-presentation-test no/such/folder/presentation.txt
[ "$rc" -eq 2 ] || fail "presentation into a missing folder: exit code $rc"
[ ! -e no ] || fail "presentation into a missing folder wrote something"
echo "room presentation ok"

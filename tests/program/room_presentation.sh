#!/usr/bin/env bash
# --room-presentation-test: 42 result lines and the summary; the checks of
# the room window's own presentation pass (those of the font tools and the
# emoticon picker, the last five, pass once the room dialogs are part of the
# build); an output in a missing folder gives 2 and writes nothing.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"
fail() { echo "$1"; exit 1; }
run() { "$root/scripts/wine-exec" "$exe" "$@" >>wine.log 2>&1 && rc=0 || rc=$?; }

run --room-presentation-test presentation.txt
[ "$(wc -l <presentation.txt)" -eq 43 ] || fail "presentation: $(cat presentation.txt)"
head -n 37 presentation.txt | grep -v '^PASS ' && fail "presentation: a check of the room window failed"
failed=$(head -n 42 presentation.txt | grep -c '^FAIL ')
[ "$(tail -n 1 presentation.txt)" = "SUMMARY passed=$((42 - failed)) failed=$failed" ] ||
    fail "presentation summary: $(tail -n 1 presentation.txt)"
[ "$rc" -eq "$([ "$failed" -eq 0 ] && echo 0 || echo 1)" ] || fail "presentation: exit code $rc with $failed failed"

run --room-presentation-test no/such/folder/presentation.txt
[ "$rc" -eq 2 ] || fail "presentation into a missing folder: exit code $rc"
[ ! -e no ] || fail "presentation into a missing folder wrote something"
echo "room presentation ok ($failed of the dialogs' checks failed)"

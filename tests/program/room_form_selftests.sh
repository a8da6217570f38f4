#!/usr/bin/env bash
# The room form's self-tests in a scratch data folder: --font-tools-selftest,
# --picker-flow-selftest and --android-row-decoration-selftest pass every
# check, and the row test pictures its fixture rows and returns 2 when its
# result file cannot be made; without ZUNA_DATA_DIR the font-tools test
# refuses to run (2) and writes nothing.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"
run() { run_on_display "$exe" "$@" >>wine.log 2>&1 && rc=0 || rc=$?; }

mkdir -p data
export ZUNA_DATA_DIR
ZUNA_DATA_DIR=$(winpath "$work/data")
for t in font-tools picker-flow android-row-decoration; do
    run "--$t-selftest" "$t.txt"
    [ "$rc" -eq 0 ] || fail "$t: exit code $rc: $(cat "$t.txt" 2>/dev/null)"
    grep -qE $'^SUMMARY passed=[0-9]+ failed=0\r?$' "$t.txt" || fail "$t: $(cat "$t.txt")"
done
[ "$(head -c 8 picker-flow.txt.picker.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no picture of the picker"
[ "$(head -c 8 android-row-decoration.txt.rows.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "no picture of the rows"
run --android-row-decoration-selftest missing/rows.txt
[ "$rc" -eq 2 ] || fail "row test into a missing folder: exit code $rc"

unset ZUNA_DATA_DIR
run --font-tools-selftest alone.txt
[ "$rc" -eq 2 ] || fail "font-tools without a data folder: exit code $rc"
[ ! -e alone.txt ] || fail "font-tools without a data folder wrote $(cat alone.txt)"
echo "room form self-tests ok"

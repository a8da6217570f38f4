#!/usr/bin/env bash
# --manage-design-selftest: every check passes with exit code 0, among them
# the fifteen editor presets and the thirty presets on the room form;
# ZUNA_FLAT_SNAP writes the flat room form at 1100 x 640 and nothing without
# it; a program whose pack lacks TFRMMANAGE reports one failed check and
# exits 1; a result file that cannot be made gives 2 and no report.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"
run() { run_on_display "$program" "$@" >>wine.log 2>&1 && rc=0 || rc=$?; }
program=$exe

ZUNA_FLAT_SNAP=$work/flat.png run --manage-design-selftest manage.txt
tr -d '\r' <manage.txt >result.txt
[ "$rc" -eq 0 ] || fail "exit code $rc: $(grep '^FAIL ' result.txt)"
grep -q '^FAIL ' result.txt && fail "failed: $(grep '^FAIL ' result.txt)"
[ "$(grep -c '^PASS Preset ' result.txt)" -eq 15 ] || fail "$(grep -c '^PASS Preset ' result.txt) editor presets passed"
[ "$(grep -c '^PASS Actual room preset ' result.txt)" -eq 30 ] ||
    fail "$(grep -c '^PASS Actual room preset ' result.txt) room presets passed"
grep -vE '^(PASS|FAIL) .' result.txt && fail "lines that are not checks"
[ "$(identify -format '%wx%h' flat.png 2>/dev/null)" = 1100x640 ] || fail "no 1100 x 640 picture of the flat room"
# The fixture's flat frame colour (#DDEEFF) fills the title bar's top row.
[ "$(pixel flat.png 550 1)" = "srgb(221,238,255)" ] || fail "the flat room's title bar is $(pixel flat.png 550 1)"

ZUNA_FLAT_SNAP= run --manage-design-selftest again.txt
[ "$rc" -eq 0 ] && [ "$(ls ./*.png)" = ./flat.png ] || fail "an empty ZUNA_FLAT_SNAP: exit code $rc, pictures $(ls ./*.png)"

# The pack's directory names each form "F:" + its name in a 56-byte field:
# renaming the entry takes the form out of the pack.
cp "$exe" without.exe
perl -0777 -pi -e 's/F:TFRMMANAGE\0/F:TFRMMANAGX\0/ or die' without.exe || fail "no TFRMMANAGE entry in the pack"
program=$work/without.exe
run --manage-design-selftest without.txt
tr -d '\r' <without.txt >result.txt
[ "$(wc -l <result.txt)" -eq 1 ] && grep -q '^FAIL ' result.txt || fail "without TFRMMANAGE: $(cat result.txt)"
[ "$rc" -eq 1 ] || fail "without TFRMMANAGE: exit code $rc"

program=$exe
run --manage-design-selftest missing/manage.txt
[ "$rc" -eq 2 ] && [ ! -e missing ] || fail "into a missing folder: exit code $rc"
echo "manage design self-test ok"

#!/usr/bin/env bash
# --menu-selftest OUT writes one PASS line with the themed menu's sizes and
# exits 0; the exit code follows the test, not the file.
set -euo pipefail
exe=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
run() { "$(dirname "$0")/../../scripts/wine-exec" "$exe" "$@" && rc=0 || rc=$?; }

run --menu-selftest menu.txt
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat menu.txt; exit 1; }
line=$(tr -d "\r" <menu.txt)
[ "$(wc -l <menu.txt)" -eq 1 ] || { echo "not one line: $line"; exit 1; }
[[ $line =~ ^PASS\ native-system-item=regular\ original-row=28\ separator=3\ original-width=([0-9]+)\ font=Tahoma10pt\ selection=([0-9]+)$ ]] ||
    { echo "line: $line"; exit 1; }
[ "${BASH_REMATCH[1]}" -ge 31 ] || { echo "width ${BASH_REMATCH[1]}"; exit 1; }

# A result file that cannot be written does not change the exit code.
run --menu-selftest no/such/folder/menu.txt
[ "$rc" -eq 0 ] || { echo "unwritable file: exit code $rc"; exit 1; }
echo "menu self-test ok"

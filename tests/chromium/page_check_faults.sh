#!/usr/bin/env bash
# scripts/page-check fails, with the self-test's own FAIL line, for a viewer
# page with a fault in it: a doubled Save, a password form whose script
# throws, a name written as markup, a picture from the network (which the
# page's content policy stops before it is requested).
# Usage: page_check_faults.sh PACK WORKDIR
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
pack=$1
work=$2
failures=0

# expect FAULT LINE: page-check with FAULT exits 1 and its android-profile.txt
# holds LINE (a regular expression).
expect() {
    local out="$work/$1" rc
    rm -rf "$out"
    ZUNA_PAGE_FAULT=$1 "$root/scripts/page-check" "$out" "$pack" >"$out.log" 2>&1
    rc=$?
    if [ $rc -ne 1 ]; then
        echo "fault $1: page-check exited $rc, expected 1"
        failures=$((failures + 1))
    elif ! grep -Eq "$2" "$out/android-profile.txt"; then
        echo "fault $1: no line matching '$2' in:"
        cat "$out/android-profile.txt"
        failures=$((failures + 1))
    else
        echo "fault $1: caught"
    fi
}

mkdir -p "$work"
expect double-save '^FAIL Editor Save retains changed fields in the local native bridge$'
expect no-show-switch '^FAIL Page script error: '
expect markup-name '^FAIL Profile names remain literal and browser receives no backend or remote resource URL$'
expect remote-picture '^FAIL Profile names remain literal and browser receives no backend or remote resource URL$'
[ $failures -eq 0 ]

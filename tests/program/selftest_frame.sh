#!/usr/bin/env bash
# Test switches whose subsystem this build does not hold report failure, never
# success: a missing precondition (2) with a FAIL line, or a failed test (1).
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"

# expect SWITCH CODE: runs the switch with an output file and checks the code.
expect() {
    "$root/scripts/wine-exec" "$exe" "$1" out.txt >>wine.log 2>&1
    local rc=$?
    [ "$rc" -eq "$2" ] || fail "$1 exited $rc, expected $2"
}

for switch in --android-profile-selftest --photo-page-selftest; do
    expect "$switch" 2
    grep -qx "FAIL $switch is not available in this build" <(tr -d '\r' <out.txt) || fail "$switch wrote no FAIL line"
done
echo "selftest frame: all switches report failure"

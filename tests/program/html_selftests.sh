#!/usr/bin/env bash
# The page self-tests of a build without a browser engine fail at once through
# the view's readiness, never by their 30-second timeout.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"

# expect SWITCH TEXT: runs the switch, which must exit 1 and write exactly TEXT.
expect() {
    rm -f out.txt
    "$root/scripts/wine-exec" "$exe" "$1" out.txt >>wine.log 2>&1
    local rc=$?
    [ "$rc" -eq 1 ] || fail "$1 exited $rc, expected 1"
    [ "$(tr -d "\r" <out.txt)" = "$2" ] || fail "$1 wrote: $(cat out.txt)"
}

expect --html-selftest "FAIL WebView2 environment creation 0x80070002
FAIL Local-only script bridge
FAIL Engine PNG capture"
expect --chat-page-selftest "FAIL Browser chat engine initialization
SUMMARY passed=0 failed=1"
# The pack carries the profile page, so its test gets as far as the browser.
expect --profile-page-selftest "FAIL WebView2 environment creation 0x80070002
FAIL Local-only script bridge
FAIL Engine PNG capture"
echo "page self-tests: each fails at once without a browser engine"

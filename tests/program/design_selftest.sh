#!/usr/bin/env bash
# --design-selftest: every check passes except those of dialog forms that are
# not in the pack yet, the exit code is 1 exactly when a check failed, the
# painted chat is written beside the result file, and a result file that
# cannot be made gives 2.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"
run() { run_on_display "$exe" "$@" >>wine.log 2>&1 && rc=0 || rc=$?; }

run --design-selftest design.txt
tr -d '\r' <design.txt >result.txt
checks=$(grep -cE '^(PASS|FAIL) ' result.txt)
[ "$checks" -eq 30 ] || fail "$checks check lines: $(cat result.txt)"
for label in "Room form TFRMMAIN loads" "Room palette: pnlTT takes the frame colour" \
    "Room palette: AudioBar fades from white to the bars colour" \
    "Dialog palette: TFRMSETTINGS has the frame, line and white-to-bars button bar colours" \
    "A room without a desktop palette keeps its room colour in the title bar" \
    "A press on the sender name fires the sender action, the body not" \
    "The join notice has the green background of the chat page's H1 style" \
    "Caption shadows: none leaves no ink, the drop shadow lies right of and below the glow"; do
    grep -qxF "PASS $label" result.txt || fail "not passed: $label"
done
# Only the dialog whose form the profile windows bring may fail.
unexpected=$(grep '^FAIL ' result.txt | grep -vE 'Dialog palette: TFRMUSERPROFILE ')
[ -z "$unexpected" ] || fail "failed: $unexpected"
if grep -q '^FAIL ' result.txt; then expected=1; else expected=0; fi
[ "$rc" -eq "$expected" ] || fail "exit code $rc with $(grep -c '^FAIL ' result.txt) failed checks"
[ "$(head -c 8 design.txt.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no picture of the chat"

run --design-selftest missing/design.txt
[ "$rc" -eq 2 ] || fail "into a missing folder: exit code $rc"
echo "design self-test ok"

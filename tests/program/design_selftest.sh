#!/usr/bin/env bash
# --design-selftest: every check passes and the exit code is 0, the painted
# chat is written beside the result file, and a result file that cannot be
# made gives 2.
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
    "Dialog palette: TFRMUSERPROFILE has the frame, line and white-to-bars button bar colours" \
    "A room without a desktop palette keeps its room colour in the title bar" \
    "A press on the sender name fires the sender action, the body not" \
    "The join notice has the green background of the chat page's H1 style" \
    "Caption shadows: none leaves no ink, the drop shadow lies right of and below the glow"; do
    grep -qxF "PASS $label" result.txt || fail "not passed: $label"
done
unexpected=$(grep '^FAIL ' result.txt)
[ -z "$unexpected" ] || fail "failed: $unexpected"
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ "$(head -c 8 design.txt.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no picture of the chat"

run --design-selftest missing/design.txt
[ "$rc" -eq 2 ] || fail "into a missing folder: exit code $rc"
echo "design self-test ok"

#!/usr/bin/env bash
# The audio panel's device menus under the sound rig's null sink: the speaker
# chosen from the menu is Wine's device and lands in zuna.cfg (the Windows
# test that skips itself without wave devices, run here with them).
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
if [ ! -f "$root/tests/sound/rig.sh" ]; then
    echo "sound devices: skipped, this tree has no sound rig (tests/sound/rig.sh)"
    exit 0
fi
source "$root/tests/sound/rig.sh"
trap 'sound_rig_stop; cleanup' EXIT
cd "$work"

sound_rig_start || fail "the sound rig did not start"
tests=$(dirname "$exe")/zuna_win_tests.exe
run_on_display "$tests" --gtest_filter=RoomDialogsTest.SpeakerChosenFromTheMenuIsSaved >out.log 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc: $(tail -n 30 out.log)"
grep -q '^\[  PASSED  \] 1 test' out.log || fail "not run with a device: $(tail -n 30 out.log)"
grep -q 'SKIPPED' out.log && fail "skipped: no wave-out device under the sound rig"
echo "sound devices ok"

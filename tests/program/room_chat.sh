#!/usr/bin/env bash
# Chat lines against the local chat service: starts the service and a second
# one at another origin, then runs the LiveChat tests of the Windows test
# program (the program's REST client under Wine on loopback).
# Argument 1: zuna.exe; the test program lies beside it.
set -uo pipefail
source "$(dirname "$0")/common.bash"
tests="$(dirname "$1")/zuna_win_tests.exe"
[ -f "$tests" ] || { echo "room_chat: $tests is missing"; exit 1; }

start_service room 1 || exit 1
start_service other 1 || exit 1
export ZUNA_TEST_ROOM_URL=$(sed -n 1p "$work/room.out")
export ZUNA_TEST_OTHER_URL=$(sed -n 1p "$work/other.out")

run_on_display "$tests" --gtest_filter='LiveChat.*' >"$work/tests.log" 2>&1
rc=$?
tr -d '\r' <"$work/tests.log" | grep -v '^\[ *\(RUN\|OK\) *\]'
passed=$(tr -d '\r' <"$work/tests.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p')
[ "$rc" -eq 0 ] && [ "${passed:-0}" -ge 6 ] || { echo "room_chat: failed (exit $rc, ${passed:-0} passed)"; exit 1; }
echo "room_chat: $passed passed"

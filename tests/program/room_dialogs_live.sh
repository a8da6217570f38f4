#!/usr/bin/env bash
# The room dialogs against the local chat service (tests/win/room_dialogs_live_test.cpp).
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests room_dialogs_live 'LiveDialogs.*' 3 "$1"

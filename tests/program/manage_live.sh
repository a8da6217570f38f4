#!/usr/bin/env bash
# The Room Manage window against the local chat service (tests/win/manage_live_test.cpp).
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests manage_live 'LiveManage.*' 25 "$1"

#!/usr/bin/env bash
# The profile windows against the local chat service (tests/win/user_profile_live_test.cpp).
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests user_profile_live 'LiveProfile.*' 5 "$1"

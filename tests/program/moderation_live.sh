#!/usr/bin/env bash
# The moderator's actions and the join-request dialog against the local chat
# service (tests/win/moderation_live_test.cpp).
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests moderation_live 'LiveModeration.*' 8 "$1"

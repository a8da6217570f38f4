#!/usr/bin/env bash
# The camera viewer window against the local chat service (tests/win/cam_viewer_live_test.cpp).
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests cam_viewer_live '*LiveCamViewer.*' 8 "$1"

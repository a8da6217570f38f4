#!/usr/bin/env bash
# Chat lines against the local chat service: starts the service and a second
# one at another origin, then runs the LiveChat tests of the Windows test
# program (the program's REST client under Wine on loopback).
# Argument 1: zuna.exe; the test program lies beside it.
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_live_tests room_chat 'LiveChat.*' 7 "$1"

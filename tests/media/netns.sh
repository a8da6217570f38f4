#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# that media can reach nothing but this machine's 127.0.0.1.
set -euo pipefail
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"

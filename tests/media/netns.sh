#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# that media can reach nothing but this machine's 127.0.0.1. With
# NETNS_OWN_WINE set, the command also gets a /tmp of its own and no display
# from outside: Wine's sockets are made by its wine server, so a Windows
# program needs a server inside this network, and a /tmp of its own hides the
# one outside; a display of the command's own starts in there
# (tests/media/netns.bash runs the command inside one).
set -euo pipefail
exec unshare -n -m sh -c '
ip link set lo up || exit 1
if [ -n "${NETNS_OWN_WINE:-}" ]; then
    mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
    unset DISPLAY
fi
exec "$@"' sh "$@"

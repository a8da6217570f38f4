#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# that media can reach nothing but this machine's 127.0.0.1. With
# NETNS_OWN_WINE set, the command also gets a /tmp of its own and no display
# from outside: Wine's sockets are made by its wine server, so a Windows
# program needs a server inside this network, and a /tmp of its own hides the
# servers' folders outside (Debian's Wine keeps them in /tmp/wine-XXXXXX, named
# in the prefix) and the displays; a display of the command's own starts in
# there (tests/media/netns.bash runs the command inside one). What else the
# outside /tmp holds stays where it was, bound into the new one (the tree
# under test, its build and its prefix may lie there).
set -euo pipefail
exec unshare -n -m sh -c '
ip link set lo up || exit 1
if [ -n "${NETNS_OWN_WINE:-}" ]; then
    exec 3</tmp || exit 1
    mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
    for entry in /proc/self/fd/3/* /proc/self/fd/3/.[!.]* /proc/self/fd/3/..?*; do
        name=${entry##*/}
        case $name in
        wine-?????? | .wine-* | .X11-unix | .X*-lock) continue ;;
        esac
        if [ -L "$entry" ]; then
            cp -P "$entry" "/tmp/$name"
        elif [ -d "$entry" ]; then
            mkdir "/tmp/$name" && mount --no-canonicalize --rbind "$entry" "/tmp/$name"
        elif [ -f "$entry" ]; then
            : >"/tmp/$name" && mount --no-canonicalize --bind "$entry" "/tmp/$name"
        fi || exit 1
    done
    exec 3<&-
    unset DISPLAY
fi
exec "$@"' sh "$@"

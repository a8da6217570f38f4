#!/usr/bin/env bash
# The /tmp of its own that tests/media/netns.sh gives a Windows program's
# test: a tree under the outside /tmp stays visible in there (its script
# runs and writes into it), a file made in /tmp in there stays in there, and
# a folder of wine servers outside (named as Debian's Wine names them) is not
# seen.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tree=$(mktemp -d)
servers=$(mktemp -d /tmp/wine-XXXXXX)
trap 'rm -rf "$tree" "$tree.made-inside" "$servers"' EXIT
cat >"$tree/inside.sh" <<'INSIDE'
tree=$(dirname "$0")
touch "$tree.made-inside" || exit 1
[ ! -e "$1" ] || { echo "FAILED: the wine servers outside are seen"; exit 1; }
echo ran >"$tree/ran"
INSIDE
NETNS_OWN_WINE=1 bash "$here/netns.sh" bash "$tree/inside.sh" "$servers" || { echo "FAILED: the script under /tmp failed"; exit 1; }
[ "$(cat "$tree/ran" 2>/dev/null)" = ran ] || { echo "FAILED: its tree was not written"; exit 1; }
[ ! -e "$tree.made-inside" ] || { echo "FAILED: a file made in the private /tmp is seen outside"; exit 1; }
echo "netns /tmp: passed"

#!/usr/bin/env bash
# Installs the npm packages of package-lock.json (icons, emoji, the pages'
# fonts and style sheets) into $ZUNA_ART_NPM_CACHE (default
# $HOME/.cache/zuna/art-npm), once per lock file content, and prints the
# node_modules folder. Peer dependencies are not installed: no page carries
# Bootstrap's scripts, so jQuery and Popper are never needed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${ZUNA_ART_NPM_CACHE:-$HOME/.cache/zuna/art-npm}
mkdir -p "$cache"
(
    if command -v flock >/dev/null; then flock 9; fi
    if ! cmp -s "$here/package-lock.json" "$cache/package-lock.json" || [ ! -d "$cache/node_modules" ]; then
        echo "npm: installing the locked packages into $cache" >&2
        rm -rf "$cache/node_modules" "$cache/package-lock.json"
        cp "$here/package.json" "$cache/package.json"
        cp "$here/package-lock.json" "$cache/package-lock.json.new"
        mv "$cache/package-lock.json.new" "$cache/package-lock.json"
        (cd "$cache" && npm ci --legacy-peer-deps --ignore-scripts --no-audit --no-fund --loglevel=error >&2) ||
            { rm -f "$cache/package-lock.json"; echo "npm: npm ci failed in $cache" >&2; exit 1; }
    fi
) 9>"$cache/.lock"
echo "$cache/node_modules"

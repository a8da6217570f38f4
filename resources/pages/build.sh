#!/usr/bin/env bash
# Builds the profile, photo and editor pages into OUTDIR (build.mjs) from the
# npm packages of resources/art/package-lock.json.
# Usage: build.sh OUTDIR
# Needs: node and npm.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -eq 1 ] || { echo "usage: build.sh OUTDIR" >&2; exit 2; }
command -v node >/dev/null 2>&1 || { echo "pages: node not found: install the Debian package nodejs" >&2; exit 1; }
modules=$(bash "$here/../art/npm.sh")
node "$here/build.mjs" "$modules" "$1"

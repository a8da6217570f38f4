#!/usr/bin/env bash
# --ca-bundle-test writes a bundle of the system's roots plus the pack's roots.
set -euo pipefail
exe=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
"$(dirname "$0")/../../scripts/wine-exec" "$exe" --ca-bundle-test result.txt && rc=0 || rc=$?
# The result file is written in text mode: CR LF line ends.
tr -d '\r' <result.txt >result.lf && mv result.lf result.txt
cat result.txt
[ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
grep -Eq '^certs=[1-9][0-9]*$' result.txt
grep -Eq '^extraBytes=[1-9][0-9]*$' result.txt
grep -qx 'isrgIncluded=1' result.txt
grep -Eq '^path=.*zuna_ca_bundle2\.pem$' result.txt

#!/usr/bin/env bash
# --camera-probe OUT [--grab]: the report of Media Foundation and the cameras
# (Wine offers none, so no capture runs); with ZUNA_CAM_TEST the synthetic
# camera, four seconds of it paced at 18 frames a second, and its last frame
# as a 320x240 JPEG beside the report; a report in a missing folder exits 1.
set -euo pipefail
source "$(dirname "$0")/common.bash"
exe=$1
cd "$work"

run --camera-probe p.txt --grab
[ "$rc" -eq 0 ] || fail "exit code $rc"
report=$(tr -d '\r' <p.txt)
expected=$'zuna camera probe\nmedia foundation: available\ndevices: 0 '
[ "$report" = "$expected" ] || fail "report without a camera: $report"
[ ! -e p.txt.jpg ] || fail "a picture without a camera"

ZUNA_CAM_TEST=1 run --camera-probe p.txt --grab
[ "$rc" -eq 0 ] || fail "test camera: exit code $rc"
report=$(tr -d '\r' <p.txt)
head=$'zuna camera probe\nmedia foundation: available\ndevices: 1 \n  - Test pattern (synthetic)\n    zuna-test-pattern\ncapturing from the first device for 4 seconds...'
[ "${report:0:${#head}}" = "$head" ] || fail "report head: $report"
[[ $report =~ state=0\ frames=([0-9]+)\ error=$'\n'format:\ synthetic\ test\ pattern\ 320x240$'\n'last\ frame\ saved\ to\ (.*)p\.txt\.jpg$ ]] ||
    fail "report: $report"
frames=${BASH_REMATCH[1]}
[ "$frames" -ge 60 ] && [ "$frames" -le 79 ] || fail "$frames frames in 4 s at one per 51 ms"
[ "$(/usr/bin/identify -format '%m %w %h' p.txt.jpg)" = "JPEG 320 240" ] || fail "picture: $(file p.txt.jpg)"
# The test picture's ramp and gradients, not one flat colour.
spread=$(/usr/bin/convert p.txt.jpg -colorspace Gray -format '%[fx:int(standard_deviation*1000)]' info:)
[ "$spread" -ge 50 ] || fail "a flat picture (deviation $spread/1000)"

ZUNA_CAM_TEST=1 run --camera-probe "missing/p.txt"
[ "$rc" -eq 1 ] || fail "report in a missing folder: exit code $rc"
[ ! -e missing ] || fail "the missing folder was made"
echo "camera probe ok"

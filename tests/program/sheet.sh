#!/usr/bin/env bash
# --sheet writes a contact sheet of pack pictures: 960 pixels wide, 80 per row
# of eight, on the sheet colour, and exits 0 (also for names the pack lacks).
set -euo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"
run --sheet sheet.png U54 U55 E5 S7 NOPE S7X APPICON U0 R1
[ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
size=$(identify -format '%wx%h' sheet.png)
[ "$size" = 960x160 ] || { echo "size $size"; exit 1; }
background=$(pixel sheet.png 959 159)
echo "background $background"
[ "$background" = "srgb(205,215,245)" ]
# U54 is drawn 20 pixels below its cell's origin (4, 0); U55's cell holds no picture.
[ "$(pixel sheet.png 18 34)" != "$background" ] || { echo "no picture in the U54 cell"; exit 1; }
[ "$(pixel sheet.png 138 34)" = "$background" ] || { echo "a picture in the U55 cell"; exit 1; }
echo "sheet $size"

#!/usr/bin/env bash
# --snapshot FORM OUT saves the form's picture at its client size and exits 0;
# a form the pack lacks exits 2 and writes nothing.
set -euo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
cd "$work"

for lang in en ar; do
    run --snapshot TFRMALERT alert-$lang.png --lang $lang
    [ "$rc" -eq 0 ] || { echo "$lang: exit code $rc"; exit 1; }
    size=$(identify -format '%wx%h' alert-$lang.png)
    [ "$size" = 377x182 ] || { echo "$lang: size $size"; exit 1; }
done
# The title strip is not the white body; the OK button differs between the
# languages (its caption is translated).
[ "$(pixel alert-en.png 200 14)" != "$(pixel alert-en.png 200 100)" ] || { echo "no title strip"; exit 1; }
[ "$(compare -metric AE -crop 69x27+286+147 alert-en.png alert-ar.png null: 2>&1 || true)" != 0 ] ||
    { echo "the button caption is not translated"; exit 1; }

run --snapshot TFRMNOTIFICATION toast.png
[ "$rc" -eq 0 ] || { echo "toast: exit code $rc"; exit 1; }
[ "$(identify -format '%wx%h' toast.png)" = 331x60 ] || { echo "toast size"; exit 1; }

run --snapshot TFRMNOSUCHFORM none.png
[ "$rc" -eq 2 ] || { echo "unknown form: exit code $rc"; exit 1; }
[ ! -e none.png ] || { echo "a picture of an unknown form"; exit 1; }
echo "snapshots ok"

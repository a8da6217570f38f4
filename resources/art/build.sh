#!/usr/bin/env bash
# Generates the pictures (P:) and sounds (W:) of the resource pack into OUTDIR
# and writes the manifest OUTDIR/entries.txt, one "KIND:NAME=/absolute/path"
# line per entry; the pictures that the form texts name ("@flags/sa.png") go
# to OUTDIR/forms. Nothing is done when the sources and tools are unchanged
# since the last run (OUTDIR/.stamp). Builds that share OUTDIR take turns.
# Usage: build.sh OUTDIR
# Needs: node and npm, rsvg-convert (librsvg2-bin), ImageMagick's
# /usr/bin/convert (imagemagick), sox. The icon and emoji packages come from
# npm through package-lock.json (npm.sh).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
resources=$(dirname "$here")
[ $# -eq 1 ] || { echo "usage: build.sh OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)

fail() {
    echo "art: $*" >&2
    exit 1
}
need() {
    command -v "$1" >/dev/null 2>&1 || fail "$1 not found: install the Debian package $2"
}
need node nodejs
need npm npm
need rsvg-convert librsvg2-bin
need sox sox
magick=/usr/bin/convert
[ -x $magick ] && $magick -version 2>/dev/null | grep -q ImageMagick ||
    fail "$magick is not ImageMagick: install the Debian package imagemagick"

# Everything the output depends on: the sources and the tool versions.
inputs() {
    (cd "$resources" && {
        find art sounds -name node_modules -prune -o -type f \
            \( -name '*.mjs' -o -name '*.sh' -o -name '*.json' \) -print0
        printf 'icon/app-icon.svg\0'
    } | sort -z | xargs -0 sha256sum)
    node --version
    rsvg-convert --version
    $magick -version | head -1
    sox --version
}
exec 9>"$out/.lock"
flock 9
stamp=$(inputs | sha256sum | cut -d' ' -f1)
if [ -f "$out/entries.txt" ] && [ "$(cat "$out/.stamp" 2>/dev/null)" = "$stamp" ]; then
    # A source touched but unchanged: the output is made newer, so that the
    # build stops asking. Otherwise it stays as it is, so that another build
    # sharing the folder sees no change.
    newer=$(cd "$resources" && find art sounds icon/app-icon.svg -name node_modules -prune -o \
        -type f -newer "$out/.stamp" -print -quit)
    [ -z "$newer" ] || touch "$out/entries.txt" "$out/.stamp"
    exit 0
fi

# A copy of the art of each of the last few stamps is kept in the setup
# cache, with its entries relative to its folder: a new clone (CI) copies it.
kept=${ZUNA_ART_CACHE:-$HOME/.cache/zuna/art}
if [ -f "$kept/$stamp/entries.txt" ]; then
    cp -R "$kept/$stamp/." "$out/"
    sed "s#=#=$out/#" "$kept/$stamp/entries.txt" >"$out/entries.txt"
    echo "$stamp" >"$out/.stamp"
    echo "art: copied from $kept/$stamp"
    exit 0
fi

modules=$(bash "$here/npm.sh") || fail "the npm packages could not be installed"

started=$(date +%s)
IM_CONVERT=$magick node "$here/gen/main.mjs" "$modules" "$out"
bash "$resources/sounds/build.sh" "$out"

{
    cat "$out/pictures.txt"
    for name in IM ADD ALERT BUMP DOOR ERROR LEAVE MENTION TALK; do
        [ -f "$out/$name.wav" ] || fail "sound $name was not made"
        echo "W:$name=$out/$name.wav"
    done
} >"$out/entries.txt.new"
mv "$out/entries.txt.new" "$out/entries.txt"
echo "$stamp" >"$out/.stamp"
echo "art: $(wc -l <"$out/entries.txt") entries in $out ($(($(date +%s) - started)) s)"

mkdir -p "$kept"
copy=$(mktemp -d "$kept/.new.XXXXXX")
cp -R "$out/." "$copy/"
rm -f "$copy/.lock"
sed "s#=$out/#=#" "$out/entries.txt" >"$copy/entries.txt"
rm -rf "${kept:?}/$stamp"
mv "$copy" "$kept/$stamp"
# shellcheck disable=SC2012
ls -1t "$kept" | tail -n +4 | while read -r old; do rm -rf "${kept:?}/$old"; done

#!/usr/bin/env bash
# Contact sheets of the generated pictures, one per family, for looking at
# them side by side: ARTDIR is the output folder of build.sh.
# Usage: sheets.sh ARTDIR SHEETDIR
set -euo pipefail

art=${1:?usage: sheets.sh ARTDIR SHEETDIR}
sheets=${2:?usage: sheets.sh ARTDIR SHEETDIR}
mkdir -p "$sheets"
montage=/usr/bin/montage
convert=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
label=()
[ -f $font ] && label=(-font $font -pointsize 9 -label '%t')

list() { for n in "$@"; do printf '%s\n' "$art/$n"; done; }
sheet() {
    local name=$1 tile=$2 geometry=$3 background=$4
    shift 4
    mapfile -t files
    $montage "${label[@]}" -background "$background" -geometry "$geometry" -tile "$tile" "$@" "${files[@]}" "$sheets/$name.png"
    $convert "$sheets/$name.png" -scale 200% "$sheets/$name-x2.png"
}

glyphs=(MIC XMIC HAND CAM CAMP XCAM TYPING XTEXT XPVT XTXPV TPXPV USERS REG PREM BL GATE GATE2 MEMBER_ROW
    S1 S2 S3 S4 S5 S6 S0X S1X S2X S3X S4X S5X S6X P R ALERT IN OUT BB IGNORE ROYAL_RIBBON SIMG EMO_TAB5)
list "${glyphs[@]/%/.png}" | sheet icons 12x '+6+6' '#f4f6fa'
android=(ANDROID_S{1..6} ANDROID_AIRPLANE ANDROID_MIC ANDROID_HAND ANDROID_CAM ANDROID_PCAM ANDROID_XCAM ANDROID_XMIC
    ANDROID_XTEXT ANDROID_XPVT ANDROID_MUTE ANDROID_PREM ANDROID_REG ANDROID_P ANDROID_R ANDROID_EMO_TAB5
    ANDROID_EMOG{1..5} ANDROID_EMOG{1..5}X ANDROID_DEF)
list "${android[@]/%/.png}" | sheet android 10x '+6+6' '#f4f6fa'
list $(for n in $(seq 0 54); do echo ANDROID_U$n.png; done) | sheet avatars 11x '+16+4' '#ffffff'
list $(for n in $(seq 1 100); do echo R$n.png; done) | sheet namestyles 4x '+4+4' '#ffffff'
list APPICON.png APPICON16.png ZUNA_LOGO.png ZUNA_LOGO_WIDE.png | sheet logos 4x '+8+8' '#f4f6fa'
ids=$(seq 1 193; echo 209 210 232 242 243 252 257 258 283 284 298 299 310 312 321 323 324 326)
list $(for n in $ids; do echo "E$n.gif[0]"; done) | sheet emoticons 16x '40x40+1+4' '#ffffff' -resize 28x28
for n in 209 210 232 242 243 252 257 258 283 284 298 299 310 312 326 324; do
    $convert "$art/E$n.gif" -coalesce -background white -alpha remove -resize 56x56 +append "$sheets/.strip-$n.png"
done
$convert "$sheets"/.strip-*.png -background white -gravity west -append "$sheets/animations.png"
rm -f "$sheets"/.strip-*.png
echo "sheets in $sheets"

#!/usr/bin/env bash
# The unattended album upload against the local chat service: as Nour, with
# ZUNA_ALBUM_TEST_UPLOAD and a 1000 x 800 PNG, the program writes "upload-ok"
# to tmp/album_test.out and Nour's album holds a 640 x 512 JPEG captioned
# "Desktop test", served at its mediaUrl; with the same service named by an
# address that is not a plain local one (127.1) the window waits for the user
# instead and nothing is uploaded.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

uploads() { curl -s "$url/__test/log" | jq '[.[] | select(.path=="/api/v1/room/profile/photo")] | length'; }

mkdir -p tmp
/usr/bin/convert -size 1000x800 gradient:orange-navy picture.png || fail "no test picture"
export ZUNA_ALBUM_TEST_UPLOAD=1 ZUNA_ALBUM_TEST_FILE
ZUNA_ALBUM_TEST_FILE=$(winpath "$work/picture.png")
run_on_display "$exe" --server "$url" --room us1002 --user Nour --mode 2 --name-pass nour123 \
    --auto-dlg 400 upload "" >>wine.log 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "upload: exit code $rc"
grep -q '^upload-ok {"ok":true,"photo":{' tmp/album_test.out || fail "test file: $(cat tmp/album_test.out 2>&1)"
album=$(curl -s "$url/__test/store" | jq -c '.people.Nour.album')
[ "$(jq 'length' <<<"$album")" = 1 ] || fail "album: $album"
[ "$(jq -r '.[0] | "\(.width)x\(.height) \(.caption)"' <<<"$album")" = "640x512 Desktop test" ] || fail "album: $album"
curl -s -o sent.jpg "$url$(jq -r '.[0].mediaUrl' <<<"$album")"
[ "$(identify -format '%m %wx%h' sent.jpg 2>/dev/null)" = "JPEG 640x512" ] ||
    fail "served: $(identify sent.jpg 2>&1)"
[ "$(jq '.[0].bytes' <<<"$album")" = "$(stat -c %s sent.jpg)" ] || fail "served bytes differ"

# Not a plain local address: the window opens and waits; the leave timer ends the run.
rm -f tmp/album_test.out
port=${url##*:}
ZUNA_TEST_LEAVE_MS=3000 run_on_display "$exe" --server "http://127.1:$port" --room us1002 --user Nour --mode 2 \
    --name-pass nour123 --auto-dlg 400 upload "" >>wine.log 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "not local: exit code $rc"
[ "$(curl -s "$url/__test/log" | jq '[.[] | select(.path=="/api/v1/room/login")] | length')" = 2 ] ||
    fail "not local: the second login did not reach the service"
[ "$(uploads)" = 1 ] || fail "not local: $(uploads) uploads in all"
[ ! -e tmp/album_test.out ] || fail "not local: test file $(cat tmp/album_test.out)"
echo "album upload ok"

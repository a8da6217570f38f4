#!/usr/bin/env bash
# Pictures from other people cannot exhaust a member's program: while a guest
# sits in the room, the room master sends six PNG pictures of one colour
# through the service's picture upload, each some 62 KB declaring 8000 x 8000
# pixels, then one ordinary 600 x 400 picture. The guest fetches every
# picture line's picture, its resident memory grows by less than 60 MB (its
# peak over the following seconds), and its room picture shows the ordinary
# picture scaled to the chat's 280 pixels.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

readonly kGrowthLimitMb=60
snapshot=room-big-pictures-$$.png

login() {
    post /api/v1/room/login "{\"roomKey\":\"us1002\",\"username\":\"$1\",\"mode\":${2:-0},\"password\":\"${3:-}\",\"password2\":\"\",\"clientId\":\"c-$1\",\"avatar\":5}" |
        jq -r .sessionId
}
requests() { curl -s "$url/__test/log" | jq "[.[] | select(.path==\"$1\")] | length"; }
rss_mb() { awk '$1 == "VmRSS:" { printf "%d", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }

# The Linux process of the guest's program: the Windows process whose command
# line names the room picture of this run.
program_process() {
    local p
    for _ in $(seq 1 200); do
        for p in $(pgrep -f -- "$snapshot"); do
            case $(cat "/proc/$p/comm" 2>/dev/null) in *.exe) echo "$p"; return 0 ;; esac
        done
        sleep 0.1
    done
    return 1
}

# A PNG of one grey, 8000 x 8000 pixels of 8 bits: 64 MB of rows deflated.
python3 - big.png <<'EOF' || fail "no large test picture"
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 8000
deflate = zlib.compressobj(9)
row = b"\0" + bytes([128]) * side
idat = b"".join(deflate.compress(row) for _ in range(side)) + deflate.flush()
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", idat) + chunk(b"IEND", b""))
EOF
[ "$(identify -ping -format '%wx%h' big.png 2>/dev/null)" = 8000x8000 ] || fail "big.png: $(identify big.png 2>&1)"
echo "big.png: $(stat -c %s big.png) bytes"
/usr/bin/convert -size 600x400 'xc:rgb(0,170,0)' ordinary.png || fail "no ordinary test picture"

sami=$(login Sami 1 sami123)
[ -n "$sami" ] && [ "$sami" != null ] || fail "the master could not log in"
run_on_display "$exe" --server "$url" --room us1002 --user Guest1 \
    --room-snapshot "$(winpath "$work/$snapshot")" --snap-delay 40000 >>wine.log 2>&1 &
program=$!
pid=$(program_process) || fail "the guest's program did not start"
for _ in $(seq 1 300); do
    [ "$(curl -s "$url/__test/log" | jq '[.[] | select(.path | startswith("/api/v1/room/state"))] | length')" -ge 3 ] &&
        break
    sleep 0.1
done
sleep 3
before=$(rss_mb "$pid")
[ -n "$before" ] || fail "the guest's program ended early"
echo "guest before: $before MB"

paths=()
for i in 1 2 3 4 5 6 7; do
    picture=big.png type=image/png
    [ "$i" -lt 7 ] || picture=ordinary.png
    reply=$(curl -s -X POST "$url/api/v1/room/image" -H "Content-Type: $type" -H "x-zuna-session-id: $sami" \
        --data-binary "@$picture")
    path=$(jq -r '.imagePath // empty' <<<"$reply")
    [ -n "$path" ] || fail "upload $i refused: $reply"
    paths+=("$path")
done

fetched() {
    local p
    for p in "${paths[@]}"; do [ "$(requests "$p")" -ge 1 ] || return 1; done
}
for _ in $(seq 1 200); do
    fetched && break
    sleep 0.1
done
fetched || fail "the guest did not ask for every picture line's picture"

peak=$before
for _ in $(seq 1 16); do
    now=$(rss_mb "$pid")
    [ -n "$now" ] || break
    [ "$now" -le "$peak" ] || peak=$now
    sleep 0.5
done
echo "guest peak after the pictures: $peak MB"
[ $((peak - before)) -lt $kGrowthLimitMb ] || fail "the guest grew by $((peak - before)) MB (limit $kGrowthLimitMb)"
wait "$program"
rc=$?
[ "$rc" -eq 0 ] || fail "the guest's program: exit code $rc"

[ -s "$snapshot" ] || fail "no room picture"
green=$(convert "$snapshot" -alpha off -fill black +opaque 'rgb(0,170,0)' -fill white -opaque 'rgb(0,170,0)' \
    -format '%[fx:round(mean*w*h)]' info:)
# 600 x 400 shown 280 x 187: 52360 pixels, less a frame's edge.
[ "$green" -ge 48000 ] && [ "$green" -le 52360 ] || fail "the ordinary picture shows $green green pixels"
if [ -n "${ZUNA_ROOM_PICTURES:-}" ]; then
    mkdir -p "$ZUNA_ROOM_PICTURES" && cp "$snapshot" "$ZUNA_ROOM_PICTURES/room-big-pictures.png"
fi
echo "room big pictures ok (grew by $((peak - before)) MB)"

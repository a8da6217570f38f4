#!/usr/bin/env bash
# --vid-selftest OUT: the video checks (conversions, VP8, RTP depacketizer,
# JPEG) write their report with CR LF line ends, every check passes and the
# program exits 0; a report in a missing folder exits 1 with nothing written.
set -euo pipefail
source "$(dirname "$0")/common.bash"
exe=$1
cd "$work"

# The report line by line; "#" stands for a number.
expected=(
    "== pixel format conversions =="
    "PASS  reference I420 640x480 -> 320x240"
)
for label in NV12 "NV12 padded (stride+32,rows+8)" I420 "I420 padded" YV12 "YV12 padded" YUY2 "YUY2 padded" UYVY \
    BGRA "BGRA bottom-up" BGR24 "BGR24 bottom-up padded"; do
    expected+=("$(printf 'PASS  convert %-22s 640x480 -> 320x240  Y # dB  UV # dB' "$label")")
done
expected+=(
    "PASS  16:9 1280x720 center-crop to 4:3 (mean luma #)"
    "PASS  upscale 160x120 -> 320x240"
    "PASS  mirror is an involution (# dB) and differs from original (# dB)"
    "== VP8 encoder / decoder =="
    "PASS  encoder open 320x240 15fps 250kbps"
    "PASS  decoder open"
    "PASS  encoded 90 / decoded 90 of 90 frames"
    "PASS  first frame is a key frame (# key frames)"
    "PASS  round-trip PSNR avg # dB, min # dB"
    "     avg frame # bytes (# kbps @15fps), key frame # bytes, encode # ms/frame, decode # ms/frame"
    "PASS  encode fast enough for realtime (# ms/frame)"
    "== RTP depacketizer (VP8 payload descriptor, seq/timestamp wrap) =="
    "     [clean] frames 90/90, byte-exact 90, nack bursts 0, keyframe requests 0, decode failures 0"
    "PASS  clean network: all 90 frames byte-exact"
    "     [reordering] frames 90/90, byte-exact 90, nack bursts #, keyframe requests 0, decode failures 0"
    "PASS  reordered packets: all frames byte-exact"
    "     [3% loss + NACK] frames #/90, byte-exact #, nack bursts #, keyframe requests #, decode failures 0"
    "PASS  3% loss with NACK recovery: #/90 frames, all intact, all decodable"
    "     [8% loss, no retransmit] frames #/90, byte-exact #, nack bursts #, keyframe requests #, decode failures 0"
    "PASS  8% loss without retransmit: requests key frames, delivers only intact decodable frames (#)"
    "== JPEG encode / decode / missing-DHT repair =="
    "PASS  jpegEncode # bytes"
    "PASS  jpegDecode 320x240"
    "PASS  JPEG round-trip PSNR # dB"
    "     removed # DHT segments (# -> # bytes)"
    "PASS  decoding a JPEG without Huffman tables"
    "PASS  repaired JPEG matches the original decode (# dB) - standard tables verified"
    "== ALL PASSED (0 failures) =="
)

# pattern TEXT: the line as an extended regular expression.
pattern() {
    printf '^%s$' "$(sed -e 's/[][\.*^$()+?{}|/]/\\&/g' -e 's/#/[0-9]+(\\.[0-9]+)?/g' <<<"$1")"
}

run --vid-selftest out.txt
[ "$rc" -eq 0 ] || fail "exit code $rc: $(tr -d '\r' <out.txt)"
[ "$(grep -c $'\r$' out.txt)" -eq "$(wc -l <out.txt)" ] && [ "$(tail -c 2 out.txt | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "lines without CR LF"
mapfile -t lines < <(tr -d '\r' <out.txt)
[ "${#lines[@]}" -eq "${#expected[@]}" ] || fail "${#lines[@]} lines, expected ${#expected[@]}: $(tr -d '\r' <out.txt)"
for i in "${!expected[@]}"; do
    [[ ${lines[i]} =~ $(pattern "${expected[i]}") ]] || fail "line $((i + 1)): '${lines[i]}', expected '${expected[i]}'"
done
# The stripped file really lost its tables.
removed=$(sed -n 's/^     removed \([0-9]*\) DHT.*/\1/p' <(tr -d '\r' <out.txt))
[ "$removed" -ge 1 ] || fail "no table removed"

run --vid-selftest missing/out.txt
[ "$rc" -eq 1 ] || fail "report in a missing folder: exit code $rc"
[ ! -e missing ] || fail "the missing folder was made"
echo "video self-tests: ${#lines[@]} lines, all passed"

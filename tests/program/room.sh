#!/usr/bin/env bash
# The room window against the local chat service: direct entry (--room,
# --user) with --room-snapshot pictures the room in English and Arabic while
# the test fills it through the service's test controls: a lively public chat
# (roles, a premium row, emoji, typing and voice glyphs, talk time, notices, a
# warning, a broadcast, the welcome), an unread private tab and the guest
# itself muted (grey composer, the rights strip with its countdown). Each
# run exits 0 and sends at most one leave. With ZUNA_TEST_COMPOSE of six
# characters the service sees one typing request with "typing":true. The pictures stay
# in ZUNA_ROOM_PICTURES when it names a folder.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

login() {
    post /api/v1/room/login "{\"roomKey\":\"us1002\",\"username\":\"$1\",\"mode\":${2:-0},\"password\":\"${3:-}\",\"password2\":\"\",\"clientId\":\"c-$1\",\"avatar\":${4:-5}}" |
        jq -r .sessionId
}
event() { control event "{\"roomKey\":\"us1002\",\"event\":$1${2:+,\"to\":\"$2\"}}"; }
# The id of a user of the room as one session sees the room.
user_id() { curl -s "$url/api/v1/room/state?sessionId=$1" | jq -r ".users[] | select(.username==\"$2\") | .id"; }
requests() { curl -s "$url/__test/log" | jq "[.[] | select(.path==\"$1\")] | length"; }

# room LANG PICTURE: the guest's room, filled and pictured.
room() {
    local lang=$1 picture=$2
    post /__test/reset '{}' >/dev/null
    control room '{"roomKey":"us1002","settings":{"title":"Coffee and conversation","welcome":"Welcome %name%!|Grab a cup and say hello."}}'
    local sami sara omar
    sami=$(login Sami 1 sami123 12)
    sara=$(login Layla 1 layla123 30)
    omar=$(login Omar 1 omar123 22)
    ZUNA_TEST_COMPOSE="Hello everyone" run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 \
        --user Guest1 --room-snapshot "$(winpath "$work/$picture")" --snap-delay 9000 >>"$work/wine.log" 2>&1 &
    local program=$!
    local guest=""
    for _ in $(seq 1 400); do
        guest=$(user_id "$sara" Guest1)
        [ -n "$guest" ] && break
        sleep 0.1
    done
    [ -n "$guest" ] || { cat "$work/wine.log"; fail "$picture: Guest1 never entered"; }
    # Events before the window's first state are history it does not show.
    for _ in $(seq 1 200); do
        [ "$(curl -s "$url/__test/log" | jq '[.[] | select(.path | startswith("/api/v1/room/state"))] | length')" -ge 2 ] &&
            break
        sleep 0.1
    done
    control user "{\"id\":\"$sara\",\"identityKind\":\"premium\",\"mood\":\"Coffee first, then talk\",\"avatar\":30}"
    control user "{\"id\":\"$omar\",\"status\":1,\"flags\":\"01\"}"
    control user "{\"id\":\"$guest\",\"permissions\":{\"sendText\":false,\"sendVoice\":false}}"
    control voice "{\"roomKey\":\"us1002\",\"holderId\":\"$sami\",\"remainingSeconds\":95,\"queue\":[\"$omar\"]}"
    event "{\"type\":\"message\",\"from\":{\"id\":\"$sami\"},\"text\":\"Good morning, room! Coffee is on me today ☕😀\"}"
    event "{\"type\":\"message\",\"from\":{\"id\":\"$sara\"},\"text\":\"صباح الخير جميعاً\"}"
    event "{\"type\":\"message\",\"from\":{\"id\":\"$omar\"},\"text\":\"Anyone tried the new cardamom blend? :)\"}"
    event "{\"type\":\"message\",\"from\":{\"id\":\"$sami\"},\"text\":\"Please keep the room friendly.\",\"serverBroadcast\":true}"
    event "{\"type\":\"moderation\",\"action\":\"warn\",\"actor\":{\"id\":\"$sami\"},\"user\":{\"id\":\"$guest\"},\"text\":\"No links in the public chat, please.\"}"
    event "{\"type\":\"message\",\"from\":{\"id\":\"$sara\"},\"text\":\"Hi Guest1, welcome! Ask me anything.\",\"private\":true,\"toUserId\":\"$guest\"}" "$guest"
    event "{\"type\":\"typing\",\"private\":false,\"toUserId\":\"\",\"fromUserId\":\"$omar\",\"typing\":true}"
    event "{\"type\":\"moderation\",\"action\":\"mute\",\"actor\":{\"id\":\"$sami\"},\"user\":{\"id\":\"$guest\"},\"kinds\":\"TV\",\"at\":\"2026-01-01T10:00:00Z\",\"until\":\"2026-01-01T10:05:00Z\"}"
    wait "$program"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "$picture: exit code $rc"
    [ -s "$work/$picture" ] || fail "$picture: no picture"
    [ "$(requests /api/v1/room/leave)" -le 1 ] || fail "$picture: more than one leave request"
    echo "$picture $(identify -format '%wx%h' "$work/$picture")"
}

room en room-en.png
typing=$(curl -s "$url/__test/log" | jq '[.[] | select(.path=="/api/v1/room/typing" and (.body // "" | test("\"typing\":true")))] | length')
[ "$typing" -eq 1 ] || fail "ZUNA_TEST_COMPOSE gave $typing typing requests with true"
room ar room-ar.png

# The guest may not write: the composer is grey (0xC0C0C0) in both pictures.
for p in room-en.png room-ar.png; do
    [ "$(pixel "$work/$p" 700 994)" = "srgb(192,192,192)" ] || fail "$p: the composer of a muted guest is not grey"
done
if [ -n "${ZUNA_ROOM_PICTURES:-}" ]; then
    mkdir -p "$ZUNA_ROOM_PICTURES" && cp "$work"/room-*.png "$ZUNA_ROOM_PICTURES/"
fi
echo "room ok"

#!/usr/bin/env bash
# A vote against the local chat service: Layla (an administrator) opens the
# vote page with ZUNA_VOTE_AUTOSEND, so the program sends the sample question
# by itself; three other sessions answer A, A and C; the collector pictured
# after ZUNA_VOTE_SNAP_MS shows bars of 2, 0 and 1 out of 3.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

sample='Do you like the new desktop version?^;Yes, it is great^;Not sure yet^;No'
teal='srgb(13,148,136)'

# login BODY: the session id of a login to us1002.
login() {
    post /api/v1/room/login "$1" | jq -r '.sessionId // empty'
}
omar=$(login '{"username":"Omar","roomKey":"us1002","clientId":"vote-omar","password":"omar123","mode":1,"avatar":1}')
guest1=$(login '{"username":"Guest-vote1","roomKey":"us1002","clientId":"vote-g1","mode":0,"avatar":2}')
guest2=$(login '{"username":"Guest-vote2","roomKey":"us1002","clientId":"vote-g2","mode":0,"avatar":4}')
[ -n "$omar" ] && [ -n "$guest1" ] && [ -n "$guest2" ] || fail "the answering sessions could not log in"

# The packet of the first vote request of the log; empty before there is one.
question() {
    curl -s "$url/__test/log" | jq -r '[.[] | select(.path=="/api/v1/room/vote") | .body | fromjson | .packet][0] // empty'
}

ZUNA_VOTE_AUTOSEND=1 ZUNA_VOTE_SNAP_MS=6000 run_on_display "$exe" --server "$url" --room us1002 --user Layla \
    --pass layla123 --mode 1 --auto-dlg 400 vote collector.png >>wine.log 2>&1 &
program=$!

packet=
for _ in $(seq 1 100); do
    packet=$(question)
    [ -n "$packet" ] && break
    sleep 0.2
done
[ -n "$packet" ] || fail "no question was sent"
asker=${packet#VTMG}
asker=${asker%%^;*}
[ "$packet" = "VTMG$asker^;$sample" ] || fail "question packet: $packet"
for answer in "$omar A" "$guest1 A" "$guest2 C"; do
    reply=$(post /api/v1/room/vote "{\"sessionId\":\"${answer% *}\",\"packet\":\"VTRT${answer#* }\",\"toUserId\":\"$asker\"}")
    [ "$(jq -r .ok <<<"$reply")" = true ] || fail "answer ${answer#* }: $reply"
done

wait "$program"
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ "$(identify -format '%wx%h' collector.png 2>/dev/null)" = 420x336 ] || fail "no collector picture"
# Bar A two thirds full, bar B empty, bar C one third full.
[ "$(pixel collector.png 250 162)" = "$teal" ] || fail "bar A at 250: $(pixel collector.png 250 162)"
[ "$(pixel collector.png 95 206)" != "$teal" ] || fail "bar B is not empty"
[ "$(pixel collector.png 150 250)" = "$teal" ] || fail "bar C at 150: $(pixel collector.png 150 250)"
[ "$(pixel collector.png 250 250)" != "$teal" ] || fail "bar C reaches 250"
echo "vote live ok"

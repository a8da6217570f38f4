#!/usr/bin/env bash
# A join request against the local chat service: with us1002 locked with
# "gate", a guest's login waits as a join request; Sami enters directly with
# ZUNA_GATE_TEST=accept, so the join-request dialog that opens for the
# request accepts it by itself, pictures itself (567x298, English and Arabic)
# and writes "status=200 ok=1"; the guest's resubmit with its id is then let
# in.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

size() { identify -format '%wx%h' "$1" 2>/dev/null; }

for lang in en ar; do
    post /__test/reset '{}' >/dev/null
    control room '{"roomKey":"us1002","settings":{"roomLockMode":"gate"}}'
    guest="{\"username\":\"Knocker-$lang\",\"roomKey\":\"us1002\",\"clientId\":\"knock-$lang\",\"mode\":0,\"avatar\":6,\"networkCountry\":\"EG\"}"
    waiting=$(post /api/v1/room/login "$guest")
    [ "$(jq -r .error <<<"$waiting")" = gate-pending ] || fail "the guest's login did not wait: $waiting"
    id=$(jq -r .gateRequestId <<<"$waiting")

    rm -f "report-$lang.txt"
    ZUNA_GATE_TEST=accept ZUNA_GATE_TEST_REPORT=$(winpath "$work/report-$lang.txt") \
        ZUNA_GATE_TEST_SNAPSHOT=$(winpath "$work/gate-$lang.png") \
        run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 --user Sami --mode 1 --pass sami123 \
        --room-snapshot "room-$lang.png" --snap-delay 5000 >>wine.log 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "$lang: exit code $rc"
    [ "$(cat "report-$lang.txt" 2>/dev/null)" = "status=200 ok=1" ] ||
        fail "$lang: report '$(cat "report-$lang.txt" 2>/dev/null)'"
    [ "$(size "gate-$lang.png")" = 567x298 ] || fail "$lang: gate picture $(size "gate-$lang.png")"
    decision=$(curl -s "$url/__test/log" | jq -r '[.[] | select(.path=="/api/v1/room/gate/respond") | .body | fromjson][-1]')
    [ "$(jq -c '[.requestId, .decision, .accept, .durationMinutes]' <<<"$decision")" = "[\"$id\",\"accept\",true,15]" ] ||
        fail "$lang: decision $decision"

    entered=$(post /api/v1/room/login "$(jq -c --arg id "$id" '. + {gateRequestId: $id}' <<<"$guest")")
    [ "$(jq -r .ok <<<"$entered")" = true ] || fail "$lang: the resubmit was not let in: $entered"
    if [ -n "${ZUNA_GATE_PICTURES:-}" ]; then cp "gate-$lang.png" "$ZUNA_GATE_PICTURES/"; fi
done
echo "gate live ok"

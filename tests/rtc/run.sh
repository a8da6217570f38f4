#!/usr/bin/env bash
# Interop tests of the real-time layer, in a network namespace of their own
# where only `lo` is up: starts the peers on loopback (the WebSocket servers,
# coturn, the signalling relay and headless Chromium with its fake microphone
# and camera), then runs the cases of the driver (argument 1; further
# arguments name cases). The driver prints "rtc: NAME passed" per case and
# "rtc: P passed, F failed". A Windows driver (name ending in .exe) runs
# under Wine, given Windows paths. With RTC_WORLD set, all of it runs in the
# network of tests/media/world.bash instead: the servers and the TURN relay
# on the server's address, the driver in namespace a, Chromium in b.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$1
at=()
browser_at=()
if [ -n "${RTC_WORLD:-}" ]; then
    source "$here/../media/world.bash"
    own_world "${BASH_SOURCE[0]}" "$@"
    at=(world_exec server)
    browser_at=(world_exec b)
else
    source "$here/../media/netns.bash"
    own_network "${BASH_SOURCE[0]}" "$@"
fi
host=${WORLD_SERVER:-127.0.0.1}
shift
source "$here/../../scripts/env.sh"
modules=$ZUNA_CACHE/rtc-npm/node_modules
[ -d "$modules/ws" ] || { echo "rtc: the npm packages are missing from $modules: run scripts/setup"; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
    [[ $driver == *.exe ]] && /usr/lib/wine/wineserver -k 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a peer in the background; its first lines of output are its addresses.
peer() {
    local name=$1 ready=$2
    shift 2
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q "$ready" "$work/$name.out" 2>/dev/null && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "rtc: $name did not start"
    cat "$work/$name.err"
    exit 1
}
value() { sed -n "s/^$2=//p" "$work/$1.out"; }
path() { if [[ $driver == *.exe ]]; then printf 'Z:%s' "$(value ws "$1" | tr / '\\')"; else value ws "$1"; fi; }

peer ws '^silent=' "${at[@]}" env RTC_HOST="$host" NODE_PATH="$modules" node "$here/ws_server.js" \
    "$ZUNA_CACHE/devservice"
export RTC_WS_URL=$(value ws ws) RTC_WSS_URL=$(value ws wss) RTC_SILENT_URL=$(value ws silent)
export RTC_CA_FILE=$(path ca) RTC_WRONG_CA_FILE=$(path wrongca)

export RTC_TURN_URL=turn:$host:3478?transport=udp RTC_TURN_USER=zuna RTC_TURN_PASSWORD=relay-secret
# The world has its relay running already, with the same account.
[ -n "${RTC_WORLD:-}" ] || peer turn 'Total General servers' turnserver -n --listening-ip=127.0.0.1 --listening-port=3478 \
    --relay-ip=127.0.0.1 --min-port=49152 --max-port=49999 --lt-cred-mech \
    --user="$RTC_TURN_USER:$RTC_TURN_PASSWORD" --realm=zuna.test --allow-loopback-peers --no-tls --no-dtls \
    --no-tcp --no-cli --log-file=stdout --simple-log --pidfile="$work/turn.pid" --db="$work/turn.db"

peer relay '^page=' "${at[@]}" env RTC_HOST="$host" NODE_PATH="$modules" node "$here/browser_relay.js"
export RTC_RELAY_URL=$(value relay relay)
# The page says hello through the relay once it runs; the driver waits for that.
# Its plain http origin counts as secure, as 127.0.0.1 does, for the devices.
page=$(value relay page)
"${browser_at[@]}" chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/chromium" \
    --unsafely-treat-insecure-origin-as-secure="${page%/page.html}" \
    --use-fake-device-for-media-stream --use-fake-ui-for-media-stream --allow-loopback-in-peer-connection \
    --autoplay-policy=no-user-gesture-required "$page?relay=$RTC_RELAY_URL" \
    >"$work/chromium.out" 2>&1 &
pids+=($!)

if [[ $driver == *.exe ]]; then
    ZUNA_WINE_TIMEOUT=220 "$here/../../scripts/wine-exec" "$driver" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
fi
timeout 220 "$driver" "$@"

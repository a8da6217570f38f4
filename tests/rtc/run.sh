#!/usr/bin/env bash
# Interop tests of the real-time layer: starts the peers on loopback, then
# runs every case of the driver (argument 1; further arguments name cases).
# The driver prints "rtc: NAME passed" per case and "rtc: P passed, F failed".
# A Windows driver (name ending in .exe) runs under Wine, given Windows paths.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/env.sh"
driver=$1
shift
modules=$ZUNA_CACHE/rtc-npm/node_modules
[ -d "$modules/ws" ] || { echo "rtc: the npm packages are missing from $modules: run scripts/setup"; exit 1; }
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

NODE_PATH=$modules node "$here/ws_server.js" "$ZUNA_CACHE/devservice" >"$work/ws.out" 2>"$work/ws.err" &
server_pid=$!
for _ in $(seq 100); do
    grep -q '^silent=' "$work/ws.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^silent=' "$work/ws.out" || { echo "rtc: the ws server did not start"; cat "$work/ws.err"; exit 1; }
value() { sed -n "s/^$1=//p" "$work/ws.out"; }
path() { if [[ $driver == *.exe ]]; then printf 'Z:%s' "$(value "$1" | tr / '\\')"; else value "$1"; fi; }
export RTC_WS_URL=$(value ws) RTC_WSS_URL=$(value wss) RTC_SILENT_URL=$(value silent)
export RTC_CA_FILE=$(path ca) RTC_WRONG_CA_FILE=$(path wrongca)

if [[ $driver == *.exe ]]; then
    ZUNA_WINE_TIMEOUT=150 "$here/../../scripts/wine-exec" "$driver" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
fi
timeout 150 "$driver" "$@"

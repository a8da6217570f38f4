#!/usr/bin/env bash
# The program doing nothing: its CPU as a share of one core (utime and stime
# of its zuna.exe process, /proc/PID/stat, all its threads; not the wine
# server) and its resident memory (VmRSS at the end) over
# ZUNA_BENCH_IDLE_SECONDS (default 20) in each state:
#   lobby     the lobby with the local service's room list
#   room      a room by direct entry, the service without a media server
#   talk      a room with push-to-talk idle: joined to the media double,
#             nobody talking, no sound device
#   crowd     a room of 500 users with 500 chat lines, without a media server
#   sound     as talk, on the sound rig's devices (tests/sound/rig.sh), with
#             its playback path open; left out when the rig cannot start
# Beside each state a blank window (blank_window.exe --stay) runs in the same
# wine server over the same seconds. Prints each state's share and memory
# beside the blank window's, each state's share as a ratio to the lobby's and
# its memory above the lobby's, and the load average. ZUNA_BENCH_IDLE_STATES
# picks the states (default all). Runs in a network of its own with only
# loopback, with a display and a wine server of its own.
# Argument: zuna.exe of the 64-bit build.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tests/media/netns.bash"
own_network "${BASH_SOURCE[0]}" "$@"
exe=$(realpath "$1")
blank=$(dirname "$exe")/blank_window.exe
seconds=${ZUNA_BENCH_IDLE_SECONDS:-20}
states=${ZUNA_BENCH_IDLE_STATES:-lobby room talk crowd sound}
# The room of every state, its crowd and the chat lines seeded into it.
ROOM=us1002
CROWD=500
LINES=500

source "$here/../../tests/program/common.bash"
source "$root/scripts/env.sh"
export ZUNA_WINE_TIMEOUT=$((seconds + 120))
trap '/usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${xvfb:-}" ] || kill "$xvfb"; cleanup' EXIT
start_with_service || exit 1

Xvfb :9 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:9
for _ in $(seq 50); do
    [ -e /tmp/.X11-unix/X9 ] && break
    sleep 0.1
done
/usr/lib/wine/wineserver -p

control() {
    curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$url$1" >/dev/null
}

# requests PATH: how many requests the service logged whose path begins so.
requests() {
    curl -sf "$url/__test/log" | jq --arg p "$1" '[.[] | select(.path | startswith($p))] | length'
}

# wait_requests PATH COUNT SECONDS: true once COUNT requests of the path are
# logged.
wait_requests() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        [ "$(requests "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# The Linux process of the Windows program started with ZUNA_BENCH_IDLE=TAG.
process_of() {
    local p i
    for ((i = 0; i < 100; i++)); do
        for p in /proc/[0-9]*; do
            case $(cat "$p/comm" 2>/dev/null) in *.exe | *.ex) ;; *) continue ;; esac
            { tr "\0" "\n" <"$p/environ"; } 2>/dev/null | grep -qxF "ZUNA_BENCH_IDLE=$1" && { basename "$p"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

rss_mb() {
    awk '$1 == "VmRSS:" { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null
}

# measure TAG PROGRAM_PID BLANK_PID: prints "TAG SHARE RSS BLANK_SHARE
# BLANK_RSS" over the next $seconds, shares in % of one core, memory in MB.
measure() {
    local tag=$1 pid=$2 bpid=$3 t0 b0 w0 t1 b1 w1
    t0=$(cpu_ticks "$pid") b0=$(cpu_ticks "$bpid") w0=$(date +%s%N)
    sleep "$seconds"
    t1=$(cpu_ticks "$pid") b1=$(cpu_ticks "$bpid") w1=$(date +%s%N)
    [ -n "$t0" ] && [ -n "$t1" ] && [ -n "$b0" ] && [ -n "$b1" ] || { echo "idle: $tag ended early" >&2; return 1; }
    awk -v tag="$tag" -v t=$((t1 - t0)) -v b=$((b1 - b0)) -v hz="$(getconf CLK_TCK)" -v w=$((w1 - w0)) \
        -v rss="$(rss_mb "$pid")" -v brss="$(rss_mb "$bpid")" \
        'BEGIN { s = w / 1e9; printf "%s %.2f %s %.2f %s\n", tag, 100 * t / hz / s, rss, 100 * b / hz / s, brss }'
}

# Seeds the crowd's chat: LINES message events from its residents, which the
# program's next poll brings.
seed_lines() {
    node -e '
        const [url, room, lines] = [process.argv[1], process.argv[2], Number(process.argv[3])];
        const words = ["hello", "everyone", "\u0645\u0631\u062d\u0628\u0627", "how", "are", "you", "[e12]",
            "nice song", "mic test", "\u{1F600}", "see you later", "good evening"];
        (async () => {
            for (let i = 0; i < lines; i++) {
                const text = Array.from({ length: 3 + (i % 9) }, (_, k) => words[(i + k * 5) % words.length]).join(" ");
                const event = { type: "message", from: { id: `r-1002-${1 + (i * 7) % 200}` }, text };
                const r = await fetch(`${url}/__test/event`, { method: "POST", body: JSON.stringify({ roomKey: room, event }),
                    headers: { "Content-Type": "application/json" } });
                if (!r.ok) process.exit(1);
            }
        })();' "$url" "$ROOM" "$LINES"
}

# run_state STATE: the state's program and a blank window, measured together.
run_state() {
    local state=$1 tag=$1-$$ args pid bpid jobs=() status=0
    control /__test/reset '{}' || return 1
    case $state in
    lobby) args=(--server "$url") ;;
    *) args=(--server "$url" --room "$ROOM" --user "Idle$state") ;;
    esac
    case $state in room | crowd) control /__test/voice-service '{"configured":false}' || return 1 ;; esac
    [ "$state" != crowd ] || control /__test/room "{\"roomKey\":\"$ROOM\",\"residents\":$CROWD}" || return 1
    mkdir -p "$work/data-$state"
    ZUNA_BENCH_IDLE=$tag ZUNA_DATA_DIR="$(winpath "$work/data-$state")" \
        "$root/scripts/wine-exec" "$exe" "${args[@]}" >"$work/$state.out" 2>&1 &
    jobs+=($!)
    ZUNA_BENCH_IDLE=blank-$tag "$root/scripts/wine-exec" "$blank" "$(winpath "$work/blank-$state")" --stay \
        >/dev/null 2>&1 &
    jobs+=($!)
    pid=$(process_of "$tag") && bpid=$(process_of "blank-$tag") || { echo "idle: $state did not start" >&2; status=1; }
    if [ $status -ne 0 ]; then
        :
    elif [ "$state" = lobby ]; then
        wait_requests /api/v1/rooms 1 30 || { echo "idle: the lobby asked for no room list" >&2; status=1; }
    else
        wait_requests /api/v1/room/state 2 30 || { echo "idle: $state never polled the room" >&2; status=1; }
    fi
    if [ $status -eq 0 ] && [ "$state" = crowd ]; then
        seed_lines || { echo "idle: the chat lines were not seeded" >&2; status=1; }
        local polls
        polls=$(requests /api/v1/room/state)
        wait_requests /api/v1/room/state $((polls + 2)) 30 || status=1
    fi
    # Joins, the first pictures and the voice connection settle first.
    [ $status -ne 0 ] || sleep 3
    [ $status -ne 0 ] || measure "$state" "$pid" "$bpid" || status=1
    kill "$pid" "$bpid" 2>/dev/null
    wait "${jobs[@]}"
    return $status
}

results=$work/results
load=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
for state in $states; do
    if [ "$state" = sound ]; then
        (
            trap - EXIT
            source "$root/tests/sound/rig.sh"
            sound_rig_start >/dev/null 2>&1 || { echo "idle: no sound rig, sound left out" >&2; exit 0; }
            run_state talk | sed 's/^talk /sound /'
        ) >>"$results" || status=1
    else
        run_state "$state" >>"$results" || status=1
    fi
done

echo "== idle for $seconds s under Wine: % of one core and resident MB (load average $load at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
awk '
    { tag[NR] = $1; cpu[NR] = $2; rss[NR] = $3; bcpu[NR] = $4; brss[NR] = $5 }
    $1 == "lobby" { lcpu = $2; lrss = $3 }
    END {
        printf "%-6s %7s %8s %11s %10s %14s %14s\n", "state", "cpu %", "rss MB", "blank cpu %", "blank MB", "cpu / lobby", "MB over lobby"
        for (i = 1; i <= NR; i++) {
            ratio = lcpu > 0 ? sprintf("%.2f", cpu[i] / lcpu) : "-"
            over = lrss != "" ? sprintf("%+.1f", rss[i] - lrss) : "-"
            printf "%-6s %7.2f %8.1f %11.2f %10.1f %14s %14s\n", tag[i], cpu[i], rss[i], bcpu[i], brss[i], ratio, over
        }
    }' "$results"
exit $status

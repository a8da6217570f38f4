#!/usr/bin/env bash
# Mouth to ear and the CPU of a listening client, on the sound rig
# (tests/sound/rig.sh) in a network of its own with only loopback. The
# microphone gets tone bursts (BURST_ON s of 440 Hz, then BURST_OFF s of
# silence, ZUNA_BENCH_BURSTS of them, default 12); each burst gives the time
# from its first chunk in the microphone to its onset on the speaker's monitor,
# both on the monotonic clock (latency.js). Each path runs ZUNA_BENCH_ROUNDS
# times (default 3), its programs or pages started afresh: the buffering that
# a stream settles on at its start stays for its life, so one round is one
# draw of it. Three paths over the same microphone and speaker:
#   floor     PulseAudio's own loopback (module-loopback, latency_msec=20)
#   zuna      Alice (zuna.exe, real capture, her talk button pressed from
#             outside by talk_press.exe) to Bob (zuna.exe, real waveOut),
#             both by direct entry through the local service's media double
#   chromium  a livekit-client page publishing its real microphone to one
#             that only subscribes and plays on its real speaker
# ZUNA_BENCH_PATHS picks the paths after the floor (default "zuna chromium");
# "zuna-to-chromium" (Alice to a listening page) and "chromium-to-zuna" (a
# talking page to Bob) tell the talking side's share from the listening one's.
# Also Bob's CPU as a share of one core: 10 s alone in the room with
# push-to-talk idle, and 10 s while Alice talks (the bursts): utime and stime
# of his zuna.exe process (/proc/PID/stat, all its threads; not the wine
# server nor the sound server).
# Prints per path the samples of all rounds, their median, min and max, the
# bursts missed and each round's median; the ratio of the medians of zuna and
# chromium. ZUNA_BENCH_KEEP, a folder made before the run (the run has a /tmp
# of its own, which shows only what the outside one held when it started),
# takes the voice logs and program outputs and each round's latencies.
# Argument: zuna.exe of the 64-bit build.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tests/media/netns.bash"
own_network "${BASH_SOURCE[0]}" "$@"
exe=$(realpath "$1")
press=$(dirname "$exe")/talk_press.exe
bursts=${ZUNA_BENCH_BURSTS:-12}
rounds=${ZUNA_BENCH_ROUNDS:-3}
BURST_ON=0.4
BURST_OFF=1.6
CPU_SECONDS=10
# btnTalk's centre in the room window's client area (English layout).
TALK_X=72
TALK_Y=66

source "$here/../../tests/program/common.bash"
source "$root/scripts/env.sh"
source "$root/tests/media/clients.bash"
source "$root/tests/media/page.bash"
source "$root/tests/sound/rig.sh"
pages=()
trap 'for p in "${pages[@]}"; do kill "$p" 2>/dev/null; done; "$ZUNA_WINESERVER" -k 2>/dev/null; cleanup' EXIT
start_with_service || exit 1
export SOUND_MIC_LOG=$work/mouth.log
sound_rig_start || { echo "mouth: no sound rig"; exit 1; }

play_bursts() {
    local i
    for ((i = 0; i < bursts; i++)); do
        sound_mic_tone 440
        sleep "$BURST_ON"
        sound_mic_tone 0
        sleep "$BURST_OFF"
    done
}

# measure RUN: records the speaker while the bursts play; latency.js's lines
# for them go into $work/RUN.bursts.
measure() {
    local run=$1 ear
    sound_spawn node "$here/ear.js" speaker.monitor "$work/$run.raw" "$work/$run.stamps"
    ear=$!
    sleep 1
    play_bursts
    sleep 1
    sound_end "$ear"
    node "$here/latency.js" "$SOUND_MIC_LOG" "$work/$run.raw" "$work/$run.stamps" >"$work/$run.bursts"
    rm -f "$work/$run.raw"
}

# stats: "COUNT MEDIAN MIN MAX MISSED" of latency.js's lines on stdin ("-"
# for no latency).
stats() {
    sort -k1,1 -k2,2n | awk '$1 == "missed" { missed++ } $1 == "heard" { v[++n] = $2 }
        END {
            if (n == 0) { printf "0 - - - %d\n", missed + 0; exit }
            median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%d %.1f %.1f %.1f %d\n", n, median, v[1], v[n], missed
        }'
}

# cpu_share PID SECONDS: the process's CPU over the next SECONDS as a
# percentage of one core.
cpu_share() {
    local pid=$1 t0 w0 t1 w1
    t0=$(cpu_ticks "$pid") w0=$(date +%s%N)
    sleep "$2"
    t1=$(cpu_ticks "$pid") w1=$(date +%s%N)
    [ -n "$t0" ] && [ -n "$t1" ] || { echo "-"; return; }
    awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v w=$((w1 - w0)) 'BEGIN { printf "%.1f\n", 100 * t / hz / (w / 1e9) }'
}

# The Linux process of the zuna.exe whose voice log is LOG.
program_pid() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(cat "$p/comm" 2>/dev/null)" = zuna.exe ] || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "ZUNA_VOICE_LOG=$(winpath "$1")" && { basename "$p"; return 0; }
    done
    return 1
}

room_windows() {
    run_on_display "$press" list | tr -d '\r' | awk '{ print $1 }' | sort
}

floor_path() {
    local module
    module=$(pactl load-module module-loopback source=microphone sink=speaker latency_msec=20) || return 1
    # The loopback settles its latency in the first seconds.
    sleep 6
    measure floor-1
    pactl unload-module "$module"
}

# The ears and mouths of the paths, each in the room us1002 and ready when
# it returns. Bob's CPU idle in the room is measured before any mouth.
zuna_ear() {
    client Bob en "$stay" ZUNA_VOICE_TEST=0 &
    programs+=($!)
    wait_line "$work/Bob.log" joined 60 || { echo "mouth: Bob never joined"; return 1; }
    bob=$(program_pid "$work/Bob.log") || { echo "mouth: Bob's process not found"; return 1; }
    sleep 2
    echo "idle $(cpu_share "$bob" "$CPU_SECONDS")" >"$work/cpu"
}

zuna_mouth() {
    local before window
    before=$(room_windows)
    client Alice en "$stay" ZUNA_VOICE_TEST=0 &
    programs+=($!)
    wait_line "$work/Alice.log" joined 60 || { echo "mouth: Alice never joined"; return 1; }
    window=$(comm -13 <(echo "$before") <(room_windows) | head -1)
    [ -n "$window" ] || { echo "mouth: Alice's room window not found"; return 1; }
    run_on_display "$press" press "$window" "$TALK_X" "$TALK_Y"
    wait_line "$work/Alice.log" "talk: live" 20 || { echo "mouth: Alice never went live"; return 1; }
}

page_ear() {
    mkdir -p "$work/page-ear"
    PAGE_REAL_DEVICES=1 PAGE_TIMEOUT=120 start_page "$url" "$work/page-ear" "$current-ear" "" \
        "room=us1002&publish=none"
    pages+=("$page_pid")
}

page_mouth() {
    mkdir -p "$work/page-mouth"
    PAGE_REAL_DEVICES=1 PAGE_TIMEOUT=120 start_page "$url" "$work/page-mouth" "$current-mouth" "" \
        "room=us1002&publish=audio"
    pages+=("$page_pid")
    wait_page "$url" "$current-mouth" 30 || { echo "mouth: the talking page never published"; return 1; }
}

# path NAME EAR MOUTH: the bursts from the mouth's microphone to the ear's
# speaker in round $round, Bob's CPU while he listens; everything of the path
# ended after it.
path() {
    local name=$1 ear=$2 mouth=$3 status=0 sampler= packets
    bob= current=$name-$round programs=()
    if "${ear}_ear" && "${mouth}_mouth"; then
        if [ "$ear" = page ]; then
            for _ in $(seq 300); do
                packets=$(curl -s "$url/__test/media/page-reports" |
                    jq -r --arg who "$current-ear" '[.reports[$who].remote[]?.stats[]?.packets] | add // 0')
                [ "${packets:-0}" -gt 50 ] && break
                sleep 0.1
            done
        fi
        # Both sides' buffers settle on a stream that runs.
        sleep 3
        if [ -n "$bob" ]; then
            (echo "listening $(cpu_share "$bob" "$CPU_SECONDS")" >>"$work/cpu") &
            sampler=$!
        fi
        measure "$current"
        [ -z "$sampler" ] || wait "$sampler"
        [ ! -s "$work/cpu" ] || sed "s/^/$current: /" "$work/cpu" >>"$work/cpu-all"
    else
        status=1
        tail -5 "$work"/Alice.log "$work"/Bob.log 2>/dev/null
        curl -s "$url/__test/media/page-reports" | jq -c '.reports | map_values({state, error})'
    fi
    rm -f "$work/cpu"
    # Each path's logs and outputs of the programs stay apart.
    for f in "$work"/{Alice,Bob}.{log,out}; do
        [ ! -e "$f" ] || mv "$f" "${f%.*}-$current.${f##*.}"
    done
    [ ${#pages[@]} -eq 0 ] || kill "${pages[@]}" 2>/dev/null
    pages=()
    "$ZUNA_WINESERVER" -k 2>/dev/null
    [ ${#programs[@]} -eq 0 ] || wait "${programs[@]}"
    # The programs ended without leaving: their sessions and the floor go.
    curl -s -X POST "$url/__test/reset" -d '{}' >/dev/null
    return $status
}

stay=$((70000 + bursts * 2000))
load=$(cut -d' ' -f1-3 /proc/loadavg)
names=()
floor_path && names+=(floor) || echo "mouth: the floor was not measured"
for name in ${ZUNA_BENCH_PATHS:-zuna chromium}; do
    case $name in
    zuna | chromium | zuna-to-chromium | chromium-to-zuna) names+=("$name") ;;
    *) echo "mouth: unknown path $name" ;;
    esac
done
# The rounds take turns between the paths, so that a change of the machine's
# load meets each of them.
for ((round = 1; round <= rounds; round++)); do
    for name in "${names[@]}"; do
        case $name in
        zuna) path "$name" zuna zuna ;;
        chromium) path "$name" page page ;;
        zuna-to-chromium) path "$name" page zuna ;;
        chromium-to-zuna) path "$name" zuna page ;;
        esac
    done
done

echo "== mouth to ear: $bursts bursts of 440 Hz a round, ms (load average $load at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
printf '%-17s %7s %8s %8s %8s %7s  %s\n' path samples median min max missed "medians of the rounds"
for name in "${names[@]}"; do
    runs=()
    for ((round = 1; round <= rounds; round++)); do
        [ ! -e "$work/$name-$round.bursts" ] || runs+=("$work/$name-$round.bursts")
    done
    [ ${#runs[@]} -gt 0 ] || { printf '%-17s not measured\n' "$name"; continue; }
    read -r count median min max missed < <(cat "${runs[@]}" | stats)
    rounds_line=$(for run in "${runs[@]}"; do stats <"$run" | awk '{ printf "%s ", $2 }'; done)
    printf '%-17s %7s %8s %8s %8s %7s  %s\n' "$name" "$count" "$median" "$min" "$max" "$missed" "$rounds_line"
    printf -v "median_${name//-/_}" %s "$median"
done
if [[ ${median_zuna:-} =~ ^[0-9.]+$ && ${median_chromium:-} =~ ^[0-9.]+$ ]]; then
    awk -v z="$median_zuna" -v c="$median_chromium" \
        'BEGIN { printf "ratio zuna/chromium: %.2f (target: at most 1.20)\n", z / c }'
fi
echo "== Bob's zuna.exe, % of one core over $CPU_SECONDS s"
cat "$work/cpu-all" 2>/dev/null || echo "not measured"
[ -n "${ZUNA_BENCH_KEEP:-}" ] && [ -d "$ZUNA_BENCH_KEEP" ] && cp "$work"/*.log "$work"/*.out "$work"/*.bursts "$ZUNA_BENCH_KEEP"/ 2>/dev/null
exit 0

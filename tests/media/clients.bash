# Programs in the room by direct entry, for the voice tests and the
# mouth-to-ear benchmark (sourced after tests/program/common.bash; needs
# `exe`, the program, and `url`, the local service).

# Where each program runs: NAME -> a namespace of tests/media/world.bash
# (world_exec); none: here.
declare -A client_place=()

# client NAME LANG DELAY_MS [VAR=VALUE...] [-- ARG...]: the program (with the
# ARGs) in the room us1002 as NAME in voice test mode for DELAY_MS, then
# pictured into $work/NAME-LANG.png and leaving; its voice log is
# $work/NAME.log, the media layer's log $work/NAME-rtc.log. Runs in the foreground; its exit code in $work/NAME.rc.
client() {
    local name=$1 lang=$2 delay=$3 place vars=() extra=()
    shift 3
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && extra=("${@:2}")
    place=${client_place[$name]:-}
    mkdir -p "$work/data-$name"
    (
        export ZUNA_VOICE_TEST=1 ZUNA_VOICE_LOG="$(winpath "$work/$name.log")"
        export ZUNA_DATA_DIR="$(winpath "$work/data-$name")" ZUNA_RTC_LOG="$(winpath "$work/$name-rtc.log")"
        [ ${#vars[@]} -eq 0 ] || export "${vars[@]}"
        args=("$exe" --server "$url" --lang "$lang" --room us1002 --user "$name"
            --room-snapshot "$(winpath "$work/$name-$lang.png")" --snap-delay "$delay" "${extra[@]}")
        if [ -n "$place" ]; then
            world_exec "$place" "${xvfb_run[@]}" "$root/scripts/wine-exec" "${args[@]}"
        else
            run_on_display "${args[@]}"
        fi >"$work/$name.out" 2>&1
    )
    echo $? >"$work/$name.rc"
}

# wait_line FILE TEXT SECONDS: true once the file holds the text.
wait_line() {
    for _ in $(seq 1 $(($3 * 10))); do
        grep -qF "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Shared by the whole-program tests (sourced): the project root, a scratch
# folder removed on exit, Wine paths and the local chat service.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
service_pids=()
cleanup() {
    for p in "${service_pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A Linux path as Wine sees it.
winpath() {
    printf 'Z:%s' "${1//\//\\}"
}

# Runs a Windows program under Wine on the display, or in a virtual one when
# there is none.
run_on_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$root/scripts/wine-exec" "$@"
    else
        xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/wine-exec" "$@"
    fi
}

# start_service NAME LINES ARGS...: runs the local chat service in the
# background and waits until it has printed LINES lines into $work/NAME.out
# (line 1 is its base URL).
start_service() {
    local name=$1 lines=$2
    shift 2
    mkdir -p "$work/$name-state"
    "$root/scripts/devservice" --state "$work/$name-state" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    service_pids+=($!)
    for _ in $(seq 1 200); do
        [ "$(wc -l <"$work/$name.out")" -ge "$lines" ] && return 0
        kill -0 "${service_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "the $name service did not start"
    cat "$work/$name.out" "$work/$name.err"
    return 1
}

# The usual set-up of a test of the program against the service: works in the
# scratch folder with its own data folder (ZUNA_DATA_DIR), starts one service
# and sets `url` to its base URL.
start_with_service() {
    cd "$work" || return 1
    mkdir -p data
    export ZUNA_DATA_DIR
    ZUNA_DATA_DIR=$(winpath "$work/data")
    start_service main 1 || return 1
    url=$(head -n 1 "$work/main.out")
}

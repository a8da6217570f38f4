# Functions shared by the project's scripts, benchmarks and test scripts
# (sourced; it sources env.sh).
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# winpath PATH: a Linux path as Wine sees it.
winpath() {
    printf 'Z:%s' "${1//\//\\}"
}

# The command line that runs a command inside a virtual display of its own,
# for places where a function cannot go (another namespace, another shell).
xvfb_run=(xvfb-run -a -s "-screen 0 1280x1024x24")

# xvfb COMMAND...: runs the command inside a virtual display of its own.
xvfb() {
    "${xvfb_run[@]}" "$@"
}

# on_display COMMAND...: runs the command on the display, or inside a virtual
# one when there is none.
on_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb "$@"
    fi
}

# start_service NAME LINES ARGS...: runs the local chat service with ARGS in
# the background, with a state folder of its own ($service_dir/NAME-state,
# unless ARGS name another), its output in $service_dir/NAME.out and its errors
# in NAME.err, and waits at most 20 s until the output holds LINES lines (line
# 1 is its base URL). Its pid joins service_pids, which stop_services ends.
# Fails, showing both files, when the service ends or does not get that far.
service_dir=${service_dir:-}
declare -p service_pids >/dev/null 2>&1 || service_pids=()
start_service() {
    local name=$1 lines=$2
    shift 2
    [ -n "$service_dir" ] || { echo "start_service: service_dir is not set" >&2; return 1; }
    mkdir -p "$service_dir/$name-state"
    "$ZUNA_ROOT/scripts/devservice" --state "$service_dir/$name-state" "$@" \
        >"$service_dir/$name.out" 2>"$service_dir/$name.err" &
    service_pids+=($!)
    for _ in $(seq 1 200); do
        [ "$(wc -l <"$service_dir/$name.out")" -ge "$lines" ] && return 0
        kill -0 "${service_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "the $name service did not start"
    cat "$service_dir/$name.out" "$service_dir/$name.err"
    return 1
}

# service_url NAME: the base URL of a service that start_service started.
service_url() {
    head -n 1 "$service_dir/$1.out"
}

# stop_services: ends the services that start_service started and waits for them.
stop_services() {
    local p
    for p in "${service_pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    service_pids=()
}

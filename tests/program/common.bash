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

# fail TEXT: prints the text and ends the test as failed.
fail() {
    echo "$1"
    exit 1
}

# run ARGS...: the program under test ($exe) under Wine with ARGS, its output
# appended to wine.log in the current folder; its exit code in rc.
run() {
    "$root/scripts/wine-exec" "$exe" "$@" >>wine.log 2>&1 && rc=0 || rc=$?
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

# run_live_tests NAME FILTER MINIMUM ZUNA_EXE: starts the service and a second
# one at another origin (ZUNA_TEST_ROOM_URL, ZUNA_TEST_OTHER_URL), runs the
# tests of the Windows test program beside ZUNA_EXE that match the gtest
# FILTER and passes when they pass, at least MINIMUM of them.
run_live_tests() {
    local name=$1 filter=$2 minimum=$3 tests
    tests="$(dirname "$4")/zuna_win_tests.exe"
    [ -f "$tests" ] || { echo "$name: $tests is missing"; return 1; }
    start_service room 1 || return 1
    start_service other 1 || return 1
    export ZUNA_TEST_ROOM_URL ZUNA_TEST_OTHER_URL
    ZUNA_TEST_ROOM_URL=$(sed -n 1p "$work/room.out")
    ZUNA_TEST_OTHER_URL=$(sed -n 1p "$work/other.out")
    echo "$name: service at $ZUNA_TEST_ROOM_URL, another origin at $ZUNA_TEST_OTHER_URL"
    run_on_display "$tests" --gtest_filter="$filter" >"$work/tests.log" 2>&1
    local rc=$? passed
    tr -d '\r' <"$work/tests.log" | grep -v '^\[ *\(RUN\|OK\) *\]'
    passed=$(tr -d '\r' <"$work/tests.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p')
    [ "$rc" -eq 0 ] && [ "${passed:-0}" -ge "$minimum" ] ||
        { echo "$name: failed (exit $rc, ${passed:-0} passed)"; return 1; }
    echo "$name: $passed passed"
}

# Shared by the whole-program tests (sourced): the project root, a scratch
# folder removed on exit, Wine paths, the local chat service and the checks'
# small helpers.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib.bash"
work=$(mktemp -d)
service_dir=$work
cleanup() {
    stop_services
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# fail TEXT: prints the text (and the end of wine.log in the current folder,
# when there is one) and ends the test as failed.
fail() {
    echo "$1"
    [ -f wine.log ] && tail -n 20 wine.log
    exit 1
}

# pixel PICTURE X Y: the colour of one pixel of a picture, as ImageMagick
# names it (srgb(R,G,B)).
pixel() {
    convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

# post PATH JSON: posts JSON to the service at $url; prints the reply.
post() {
    curl -s -X POST "$url$1" -H 'Content-Type: application/json' -d "$2"
}

# control NAME JSON: a control request of the service's test interface
# (/__test/NAME); the test fails when the service refuses it.
control() {
    [ "$(post "/__test/$1" "$2")" = '{"ok":true}' ] || fail "control $1 $2 refused"
}

# run ARGS...: the program under test ($exe) under Wine with ARGS, its output
# appended to wine.log in the current folder; its exit code in rc.
run() {
    "$root/scripts/wine-exec" "$exe" "$@" >>wine.log 2>&1 && rc=0 || rc=$?
}

# Runs a Windows program under Wine on the display, or in a virtual one when
# there is none.
run_on_display() {
    on_display "$root/scripts/wine-exec" "$@"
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
    url=$(service_url main)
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
    ZUNA_TEST_ROOM_URL=$(service_url room)
    ZUNA_TEST_OTHER_URL=$(service_url other)
    echo "$name: service at $ZUNA_TEST_ROOM_URL, another origin at $ZUNA_TEST_OTHER_URL"
    run_on_display "$tests" --gtest_filter="$filter" >"$work/tests.log" 2>&1
    local rc=$? passed
    tr -d '\r' <"$work/tests.log" | grep -v '^\[ *\(RUN\|OK\) *\]'
    passed=$(tr -d '\r' <"$work/tests.log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\./\1/p')
    [ "$rc" -eq 0 ] && [ "${passed:-0}" -ge "$minimum" ] ||
        { echo "$name: failed (exit $rc, ${passed:-0} passed)"; return 1; }
    echo "$name: $passed passed"
}

# cpu_ticks PID: the process's user and system time in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null
}

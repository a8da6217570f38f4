# The case driver of a test script (sourced after `driver` is set): a Windows
# driver (a name ending in .exe) runs under Wine and is given Windows paths.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.bash"

# driver_path PATH: the path as the driver sees it.
driver_path() { if [[ $driver == *.exe ]]; then winpath "$1"; else printf '%s' "$1"; fi; }

# run_driver SECONDS ARGS...: the driver with ARGS, never longer than SECONDS;
# returns its exit code.
run_driver() {
    local seconds=$1
    shift
    if [[ $driver == *.exe ]]; then
        ZUNA_WINE_TIMEOUT=$seconds "$ZUNA_ROOT/scripts/wine-exec" "$driver" "$@" | tr -d '\r'
        return "${PIPESTATUS[0]}"
    fi
    timeout "$seconds" "$driver" "$@"
}

# The start of a media case script once it is in its own network: sourced
# as `source case.bash LABEL EXE CASE`. Sets `exe` and `case`, starts the
# local service (tests/program/common.bash), ends a browser page left in
# `page_pid` and the wine server on exit, and defines mark_failed.
case_label=$1
exe=$(realpath "$2")
case=$3
source "$(dirname "${BASH_SOURCE[0]}")/../program/common.bash"
page_pid=
trap '[ -z "$page_pid" ] || kill "$page_pid" 2>/dev/null; "$ZUNA_WINESERVER" -k 2>/dev/null; cleanup' EXIT
start_with_service || exit 1

failed=0
# mark_failed TEXT: the case has failed, for the reason TEXT; it goes on.
mark_failed() {
    echo "$case_label: $case FAILED: $1"
    failed=1
}

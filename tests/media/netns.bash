# Sourced by a test script as its first step, before anything starts:
#   own_network "${BASH_SOURCE[0]}" "$@"
# runs the script again inside netns.sh (a network namespace of its own with
# only loopback) and never returns there; inside, it returns at once. A script
# whose first argument is a Windows program (a name ending in .exe) also gets
# a wine server of its own in there, and one virtual display (the project's
# Xvfb command line) that every program of that wine server shares: Wine's
# desktop process, started by the first program, keeps X window ids of the
# others, which must name windows of its own display.
own_network() {
    [ -z "${ZUNA_OWN_NETWORK:-}" ] || return 0
    local inside=(bash)
    if [[ ${2:-} == *.exe ]]; then
        export NETNS_OWN_WINE=1
        source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.bash"
        inside=("${xvfb_run[@]}" bash)
    fi
    ZUNA_OWN_NETWORK=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/netns.sh" "${inside[@]}" "$@"
}

# Sourced by a test script as its first step, before anything starts:
#   own_network "${BASH_SOURCE[0]}" "$@"
# runs the script again inside netns.sh (a network namespace of its own with
# only loopback) and never returns there; inside, it returns at once. A script
# whose first argument is a Windows program (a name ending in .exe) also gets
# a wine server of its own in there.
own_network() {
    [ -z "${ZUNA_OWN_NETWORK:-}" ] || return 0
    [[ ${2:-} == *.exe ]] && export NETNS_OWN_WINE=1
    ZUNA_OWN_NETWORK=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/netns.sh" bash "$@"
}

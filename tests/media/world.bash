# A small world of network namespaces for the media tests (sourced; needs
# root, iproute2 and nftables), with documentation addresses only:
#
#   server 198.51.100.10 2001:db8:1::10 --+
#   a      203.0.113.2   2001:db8:a::2  --+-- core (routes, forwards)
#   b      203.0.113.66  2001:db8:b::2  --+
#   nat    203.0.113.130 ---------------+ (outside)
#   c      198.51.100.130 -- nat 198.51.100.129 (inside; IPv4 only)
#
# a and b also have a second interface (203.0.113.201/.209, 2001:db8:dead:a::2,
# 2001:db8:dead:b::2) on a link that leads nowhere. The NAT masquerades c's
# traffic and lets through only TCP to the server and UDP to its TURN port,
# so that c's media can pass only through the relay. Nothing in this world
# is linked to the machine's own interfaces.
#
# Sourced by a test script as its first step, before anything starts:
#   own_world "${BASH_SOURCE[0]}" "$@"
# makes the world (namespace names carry this shell's pid), runs the script
# again inside namespace a, removes the world when it ends and exits with its
# code; inside, it returns at once. There:
#   world_exec NAME CMD...  runs CMD in namespace NAME (server, a, b, c), with
#                           a Wine server (WINEPREFIX) and no display of its own;
#   scripts/devservice      runs in the server namespace on its address
#                           (ZUNA_DEVSERVICE_NETNS, ZUNA_DEVSERVICE_ARGS).

WORLD_SERVER=198.51.100.10
WORLD_SERVER6=2001:db8:1::10
WORLD_TURN_USER=zuna
WORLD_TURN_PASSWORD=relay-secret

world_ns() { printf '%s-%s' "$ZUNA_WORLD" "$1"; }

# link NS1 IF1 NS2 IF2: a veth pair between two namespaces, both ends up.
world_link() {
    ip link add "$2" netns "$(world_ns "$1")" type veth peer name "$4" netns "$(world_ns "$3")" || return 1
    ip -n "$(world_ns "$1")" link set dev "$2" up && ip -n "$(world_ns "$3")" link set dev "$4" up
}

# addr NS IF ADDRESS/PREFIX...
world_addr() {
    local ns=$1 dev=$2 a
    shift 2
    for a in "$@"; do
        if [[ $a == *:* ]]; then
            ip -n "$(world_ns "$ns")" addr add "$a" dev "$dev" nodad || return 1
        else
            ip -n "$(world_ns "$ns")" addr add "$a" dev "$dev" || return 1
        fi
    done
}

world_up() {
    local n
    for n in core server a b nat c; do
        ip netns add "$(world_ns $n)" || return 1
        ip -n "$(world_ns $n)" link set dev lo up
    done
    ip netns exec "$(world_ns core)" sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 &&
        ip netns exec "$(world_ns nat)" sysctl -qw net.ipv4.ip_forward=1 || return 1
    world_link server eth0 core to-server || return 1
    world_addr server eth0 "$WORLD_SERVER/25" "$WORLD_SERVER6/64" &&
        world_addr core to-server 198.51.100.1/25 2001:db8:1::1/64 || return 1
    world_link a eth0 core to-a && world_addr a eth0 203.0.113.2/26 2001:db8:a::2/64 &&
        world_addr core to-a 203.0.113.1/26 2001:db8:a::1/64 || return 1
    world_link b eth0 core to-b && world_addr b eth0 203.0.113.66/26 2001:db8:b::2/64 &&
        world_addr core to-b 203.0.113.65/26 2001:db8:b::1/64 || return 1
    world_link nat out core to-nat && world_addr nat out 203.0.113.130/26 &&
        world_addr core to-nat 203.0.113.129/26 || return 1
    world_link c eth0 nat in && world_addr c eth0 198.51.100.130/26 &&
        world_addr nat in 198.51.100.129/26 || return 1
    # The second interfaces: a link to a peer without addresses, on networks
    # nobody routes to.
    for n in a b; do world_link $n eth1 $n dead || return 1; done
    world_addr a eth1 203.0.113.201/29 2001:db8:dead:a::2/64 &&
        world_addr b eth1 203.0.113.209/29 2001:db8:dead:b::2/64 || return 1
    # The server has routes to the clients' networks and no default one:
    # with a default route werift's answers waited 5 s (measured).
    ip -n "$(world_ns server)" route add 203.0.113.0/24 via 198.51.100.1 &&
        ip -n "$(world_ns server)" -6 route add 2001:db8::/32 via 2001:db8:1::1 &&
        ip -n "$(world_ns a)" route add default via 203.0.113.1 &&
        ip -n "$(world_ns a)" -6 route add default via 2001:db8:a::1 &&
        ip -n "$(world_ns b)" route add default via 203.0.113.65 &&
        ip -n "$(world_ns b)" -6 route add default via 2001:db8:b::1 &&
        ip -n "$(world_ns nat)" route add default via 203.0.113.129 &&
        ip -n "$(world_ns c)" route add default via 198.51.100.129 || return 1
    ip netns exec "$(world_ns nat)" nft -f - <<EOF
table ip world {
    chain out {
        type nat hook postrouting priority srcnat; policy accept;
        oifname "out" masquerade
    }
    chain forward {
        type filter hook forward priority filter; policy drop;
        ct state established,related accept
        iifname "in" ip daddr $WORLD_SERVER tcp dport 1-65535 accept
        iifname "in" ip daddr $WORLD_SERVER udp dport 3478 accept
    }
}
EOF
}

# Ends what still runs in the namespaces (a deleted namespace keeps its
# processes alive), then deletes them.
world_down() {
    local n
    for n in c nat b a server core; do
        ip netns pids "$(world_ns $n)" 2>/dev/null | xargs -r kill -9 2>/dev/null
        ip netns del "$(world_ns $n)" 2>/dev/null
    done
}

# Wine's sockets are made by its wine server, which the prefix names, so each
# namespace sees the prefix through an overlay of its own (on a scratch
# tmpfs), where a server of its own is named.
world_exec() {
    local ns
    ns=$(world_ns "$1")
    shift
    ip netns exec "$ns" sh -c 'if [ -n "${WINEPREFIX:-}" ]; then
    d=/tmp/.wine-$(id -u)
    mkdir -p "$d" && mount -t tmpfs -o mode=700 tmpfs "$d" && mkdir "$d/up" "$d/work" &&
        mount -t overlay overlay -o "lowerdir=$WINEPREFIX,upperdir=$d/up,workdir=$d/work" "$WINEPREFIX" || exit 1
fi
unset DISPLAY
exec "$@"' sh "$@"
}

# The TURN server in the server namespace, in the background; its pid in
# world_turn_pid. The relayed addresses are the server's.
world_turn() {
    local dir=$1
    world_exec server turnserver -n --listening-ip="$WORLD_SERVER" --listening-port=3478 \
        --relay-ip="$WORLD_SERVER" --min-port=49152 --max-port=49999 --lt-cred-mech \
        --user="$WORLD_TURN_USER:$WORLD_TURN_PASSWORD" --realm=zuna.test --no-tls --no-dtls --no-tcp --no-cli \
        --log-file=stdout --simple-log --pidfile="$dir/turn.pid" --db="$dir/turn.db" >"$dir/turn.log" 2>&1 &
    world_turn_pid=$!
    for _ in $(seq 100); do
        grep -q 'Total General servers' "$dir/turn.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "world: the TURN server did not start"
    cat "$dir/turn.log"
    return 1
}

own_world() {
    [ -n "${ZUNA_WORLD:-}" ] && [ "$(ip netns identify)" = "$(world_ns a)" ] && return 0
    local script=$1 rc dir
    shift
    export ZUNA_WORLD=zw$$
    trap world_down EXIT
    world_up || { echo "world: FAILED to make the network"; exit 1; }
    dir=$(mktemp -d)
    world_turn "$dir" || { kill "$world_turn_pid" 2>/dev/null; rm -rf "$dir"; exit 1; }
    export ZUNA_DEVSERVICE_NETNS=$(world_ns server)
    export ZUNA_DEVSERVICE_ARGS="--host $WORLD_SERVER --media-host ${WORLD_MEDIA_HOST:-$WORLD_SERVER} --ice-servers \
[{\"urls\":[\"turn:$WORLD_SERVER:3478?transport=udp\"],\"username\":\"$WORLD_TURN_USER\",\"credential\":\"$WORLD_TURN_PASSWORD\"}]"
    world_exec a bash "$script" "$@"
    rc=$?
    kill "$world_turn_pid" 2>/dev/null
    wait "$world_turn_pid" 2>/dev/null
    rm -rf "$dir"
    exit $rc
}

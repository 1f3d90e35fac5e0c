#!/bin/bash
# The stream channel alone and a file between two real peers over a 1 Gbit/s link of network
# namespaces made here, without loss and with loss injected by bench/link_relay. Needs root.
#
#   bench/link_bench.sh [build dir, default build-cc] [MB, default 400] [rounds, default 2]
#
# Namespaces: tlb-a (10.200.0.1/24, the sender), tlb-r (the middle: link_relay bridging its two
# ends), tlb-b (10.200.0.2/24, the receiver). Both outer ends are shaped with tbf; no namespace
# has a route anywhere else. Environment:
#   LOSSES   percents lost by the relay, default "0 1"
#   CONTROL  1 (default): first a run through the system's own bridge instead of the relay
#   RATE, BURST, LATENCY  the shaper, default 1gbit, 128kb and 50ms (a queue deep enough that a
#            full link holds the sender back through its socket buffer, not by dropping)
# Everything made here is deleted at the end, also on failure.
set -euo pipefail
build=$(realpath "${1:-build-cc}")
size=${2:-400}
rounds=${3:-2}
losses=${LOSSES:-0 1}
rate=${RATE:-1gbit}
burst=${BURST:-128kb}
latency=${LATENCY:-50ms}
[ "$(id -u)" = 0 ] || { echo "link_bench: needs root (network namespaces)"; exit 2; }
for program in "$build/bin/telmir" "$build/bench/link_relay" "$build/bench/file_transfer_bench" \
    "$build/bench/stream_throughput"; do
    [ -x "$program" ] || { echo "link_bench: $program is not built"; exit 2; }
done
a=tlb-a.$$ r=tlb-r.$$ b=tlb-b.$$
work=$(mktemp -d)
relay=
cleanup() {
    [ -n "$relay" ] && kill "$relay" 2>/dev/null && wait "$relay" 2>/dev/null || true
    for ns in "$a" "$r" "$b"; do ip netns del "$ns" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM # the EXIT trap cleans up

for ns in "$a" "$r" "$b"; do
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1
done
# gso_max_segs 1: the sending side cuts its runs of datagrams before the link, as a real
# device's frames are
ip link add tlb-a0 netns "$a" gso_max_segs 1 type veth peer name tlb-r0 netns "$r" gso_max_segs 1
ip link add tlb-b0 netns "$b" gso_max_segs 1 type veth peer name tlb-r1 netns "$r" gso_max_segs 1
ip -n "$a" addr add 10.200.0.1/24 dev tlb-a0
ip -n "$b" addr add 10.200.0.2/24 dev tlb-b0
for end in "$a tlb-a0" "$r tlb-r0" "$r tlb-r1" "$b tlb-b0"; do
    set -- $end
    ip -n "$1" link set "$2" up
done
shape() {
    local side
    for side in "$a tlb-a0" "$b tlb-b0"; do
        set -- $side
        tc -n "$1" qdisc del dev "$2" root 2>/dev/null || true
        tc -n "$1" qdisc add dev "$2" root tbf rate "$rate" burst "$burst" latency "$latency"
    done
}
shape
mbit=$(tc -n "$a" qdisc show dev tlb-a0 | sed -n 's/.*rate \([0-9.]*\)\([GM]\)bit.*/\1 \2/p' \
    | awk '{ print $2 == "G" ? $1 * 1000 : $1 }')

# the peers start inside their namespaces
for side in a b; do
    ns=${!side}
    printf '#!/bin/sh\nexec ip netns exec %s %s "$@"\n' "$ns" "$build/bin/telmir" > "$work/telmir-$side"
    chmod +x "$work/telmir-$side"
done
port=$((20000 + $$ % 20000))

measure() { # label
    echo "== $1: the stream channel alone (two sockets of this benchmark)"
    "$build/bench/stream_throughput" --size "$size" --repeat "$rounds" --folder "$work" \
        --link "/run/netns/$a=10.200.0.1,/run/netns/$b=10.200.0.2" | grep -v '^file:' || echo "(copy failed)"
    echo "== $1: a file between two peers"
    "$build/bench/file_transfer_bench" --peers-only --link-mbit "$mbit" --port "$port" --size "$size" \
        --repeat "$rounds" --folder "$work" \
        --sender "10.200.0.1=$work/telmir-a" --receiver "10.200.0.2=$work/telmir-b" || echo "(transfer failed)"
}
shaper_drops() {
    echo "shaper drops: sender side $(tc -s -n "$a" qdisc show dev tlb-a0 | grep -o 'dropped [0-9]*')," \
        "receiver side $(tc -s -n "$b" qdisc show dev tlb-b0 | grep -o 'dropped [0-9]*')"
    shape # counters start again
}

echo "link: $rate (tbf burst $burst latency $latency) both ways; $size MB, best of $rounds"
if [ -n "${CONTROL:-1}" ] && [ "${CONTROL:-1}" != 0 ]; then
    # the same link joined by the system's own bridge instead of the relay: what the relay costs
    ip -n "$r" link add tlb-br type bridge
    ip -n "$r" link set tlb-r0 master tlb-br
    ip -n "$r" link set tlb-r1 master tlb-br
    ip -n "$r" link set tlb-br up
    measure "system bridge, no loss"
    shaper_drops
    ip -n "$r" link del tlb-br
fi
for loss in $losses; do
    ip netns exec "$r" "$build/bench/link_relay" tlb-r0 tlb-r1 --loss "$loss" --keep-port "$port" --seed 7 &
    relay=$!
    sleep 0.5
    measure "link_relay, $loss % loss"
    kill "$relay"
    wait "$relay" || true
    relay=
    shaper_drops
done

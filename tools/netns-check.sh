#!/bin/bash
# Two machines on one: the services, a hosting game and a joining game, each in its own network
# namespace, joined by a bridge. The client's link gets DELAY_MS of delay each way (vde_switch and
# wirefilter between two tap devices: this kernel has no netem) and LOSS_PERCENT of its UDP
# datagrams dropped each way (nftables). The client rides for RIDE_SECONDS; the host's report of
# the client's bike is checked for jumps the client did not make, and the figures are printed.
#
#   sudo tools/netns-check.sh [build-dir]        (root: it makes namespaces and devices)
#
# Everything lives in namespaces this script makes and removes; nothing leaves the machine.
set -euo pipefail

BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd)
DELAY_MS=${DELAY_MS:-100}
LOSS_PERCENT=${LOSS_PERCENT:-5}
RIDE_SECONDS=${RIDE_SECONDS:-60}
WORK=$(mktemp -d /tmp/moto-netns.XXXXXX)
P=mt$$  # prefix of every namespace and device made here
NS_LAN=${P}lan NS_SVC=${P}svc NS_HOST=${P}host NS_CLI=${P}cli
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for ns in $NS_SVC $NS_HOST $NS_CLI $NS_LAN; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap cleanup EXIT

for ns in $NS_LAN $NS_SVC $NS_HOST $NS_CLI; do ip netns add "$ns"; done
lan() { ip netns exec $NS_LAN "$@"; }
lan ip link add br0 type bridge
lan ip link set br0 up
lan ip link set lo up

# One link per machine: eth0 inside it, its peer on the LAN's bridge (the client's through the
# delaying taps instead).
attach() {  # ns address peer
  ip link add "$3" netns $NS_LAN type veth peer name eth0 netns "$1"
  ip netns exec "$1" ip addr add "$2/24" dev eth0
  ip netns exec "$1" ip link set eth0 up
  ip netns exec "$1" ip link set lo up
  lan ip link set "$3" up
}
attach $NS_SVC 10.77.0.1 vsvc
attach $NS_HOST 10.77.0.2 vhost
attach $NS_CLI 10.77.0.3 vcli
lan ip link set vsvc master br0
lan ip link set vhost master br0

# The client's link: vcli and tap A on their own bridge, tap B on the LAN's bridge, and the vde
# hub on A joined to B through wirefilter, which delays both directions.
lan ip link add brc type bridge
lan ip link set brc up
lan ip link set vcli master brc
lan ip tuntap add dev tA mode tap
lan ip tuntap add dev tB mode tap
lan ip link set tA master brc
lan ip link set tB master br0
lan ip link set tA up
lan ip link set tB up
mkdir -p "$WORK/vde"
lan vde_switch --daemon --hub --tap tA --sock "$WORK/vde" </dev/null >"$WORK/vde.log" 2>&1
sleep 0.5
lan setsid -f sh -c "sleep infinity | wirefilter -v $WORK/vde:tap://tB -d $DELAY_MS" </dev/null >"$WORK/wirefilter.log" 2>&1
sleep 1

# Loss on the client's UDP, both ways.
ip netns exec $NS_CLI nft -f - <<EOF
table inet loss {
  chain in { type filter hook input priority 0; meta l4proto udp numgen random mod 100 < $LOSS_PERCENT drop; }
  chain out { type filter hook output priority 0; meta l4proto udp numgen random mod 100 < $LOSS_PERCENT drop; }
}
EOF

ip netns exec $NS_SVC "$BIN/moto-services" --listen 10.77.0.1:7350 --relay-port 7351 --relay-host 10.77.0.1 \
  --secret-file "$WORK/secret" >"$WORK/services.log" 2>&1 &
PIDS+=($!)
sleep 1
# The round trip of the client's link: TCP connects to the services (no loss rule on TCP).
ip netns exec $NS_CLI python3 - <<'EOF'
import socket, time
rtts = []
for _ in range(5):
    s = socket.socket()
    t = time.monotonic()
    s.connect(("10.77.0.1", 7350))
    rtts.append((time.monotonic() - t) * 1000)
    s.close()
print("client-services round trip (TCP connect): " + ", ".join(f"{r:.0f}" for r in rtts) + " ms")
EOF

export MOTO_SERVICES_URL=http://10.77.0.1:7350 MOTO_LOCAL_PORT=0 ALSOFT_DRIVERS=null
HOST_SECONDS=$((RIDE_SECONDS + 30))
ip netns exec $NS_HOST "$BIN/moto" --headless --realtime --seed 3 --scene 2 --prefs "$WORK/host.sqlite" \
  --pref-string playername=Ana --pref-int Mode=0 --pref-string LobbyName=Rede --report "$WORK/host.jsonl" \
  --report-every 0.016 --seconds $HOST_SECONDS >"$WORK/host.log" 2>&1 &
PIDS+=($!)

# The lobby id, as a player's query sees it.
ID=""
for _ in $(seq 1 40); do
  ID=$(ip netns exec $NS_CLI python3 - <<'EOF' 2>/dev/null || true
import json, urllib.request
base = "http://10.77.0.1:7350"
tok = json.load(urllib.request.urlopen(urllib.request.Request(base + "/v1/auth/anonymous", data=b"{}",
      headers={"Content-Type": "application/json"})))["token"]
q = urllib.request.Request(base + "/v1/lobbies/query", data=b'{"count":10}',
    headers={"Content-Type": "application/json", "Authorization": "Bearer " + tok})
for l in json.load(urllib.request.urlopen(q))["results"]:
    if l["name"] == "Rede":
        print(l["id"])
        break
EOF
)
  [ -n "$ID" ] && break
  sleep 0.5
done
[ -n "$ID" ] || { echo "the host's lobby never appeared"; cat "$WORK/host.log"; exit 1; }

# The client rides: throttle, then turns left and right in turn.
{
  echo "1 press Forward"
  t=6
  while [ $t -lt $((RIDE_SECONDS + 4)) ]; do
    echo "$t press Left"; echo "$((t + 2)) release Left"
    echo "$((t + 5)) press Right"; echo "$((t + 7)) release Right"
    t=$((t + 10))
  done
} >"$WORK/ride.txt"
ip netns exec $NS_CLI "$BIN/moto" --headless --realtime --seed 4 --scene 2 --prefs "$WORK/cli.sqlite" \
  --pref-string playername=Bia --pref-int Mode=1 --pref-string "ID=$ID" --pref-int jm=0 \
  --script "$WORK/ride.txt" --report "$WORK/cli.jsonl" --report-every 0.016 --seconds $((RIDE_SECONDS + 5)) \
  >"$WORK/cli.log" 2>&1 || echo "the client ended with status $?"
kill "${PIDS[1]}" 2>/dev/null || true
sleep 1

python3 - "$WORK" <<'EOF'
import json, sys, math
work = sys.argv[1]
def lines(p):
    return [json.loads(l) for l in open(p) if l.strip()]
host, cli = lines(work + "/host.jsonl"), lines(work + "/cli.jsonl")
seen = [(l["t"], p["pos"]) for l in host for p in l["players"] if p["name"] == "Bia"]
own = [(l["t"], l["pos"]) for l in cli]
def steps(track):
    return [math.dist(a[1], b[1]) for a, b in zip(track, track[1:])]
hs, cs = steps(seen), steps(own)
if not hs:
    print("the host never saw the client's bike"); sys.exit(1)
hs_sorted = sorted(hs)
dist_owner = sum(cs)
dist_seen = sum(hs)
jumps = [d for d in hs if d > 1.0]
print(f"client's ride: {own[-1][0] - own[0][0]:.1f} s, {dist_owner:.0f} m, top step {max(cs):.2f} m per frame")
print(f"host's view of it: {len(seen)} frames over {seen[-1][0] - seen[0][0]:.1f} s, {dist_seen:.0f} m")
print(f"host's steps per frame: median {hs_sorted[len(hs)//2]:.3f} m, p99 {hs_sorted[int(len(hs)*0.99)]:.3f} m, "
      f"max {hs_sorted[-1]:.3f} m; jumps over 1 m: {len(jumps)}")
sys.exit(1 if jumps else 0)
EOF
echo "logs in $WORK"

#!/bin/bash
# Online play over a bad network, on one machine: the services, a hosting game and CLIENTS joining
# games, each in its own network namespace, joined by a bridge. Every client's link gets DELAY_MS
# of delay (JITTER_MS of jitter) each way through vde_switch and wirefilter between two tap devices
# (this kernel has no netem), and LOSS_PERCENT of its UDP datagrams dropped each way (nftables).
# Everyone rides a script (throttle, turns, for some a wheelie until the rider is thrown off and a
# respawn, chat lines); with PARTITION_SECONDS one client is cut off for that long, must be dropped,
# and joins again afterwards. Then the reports are checked:
#   - no process crashed (every game ends with status 0, the services still run);
#   - at the end, when everyone stands still, every peer's copy of every bike holds the same
#     replicated values as its owner;
#   - every chat line reached every player that was in the game the whole time, exactly once;
#   - no remote bike moved more than 1 m between two frames unless its owner's bike did (a respawn);
#   - the cut-off client was dropped by the host and the others, ended on the menu, and was seen
#     again after joining anew.
#
#   sudo tools/netns-check.sh [two|bad|bad-long] [build-dir]
#     two       one client, 100 ms delay, 5 % loss, 60 s of riding
#     bad       seven clients, 100 ms delay, 30 ms jitter, 20 % loss, a 20 s partition, 75 s (CI)
#     bad-long  the same for 5 minutes
#   NETNS_STRICT=0 prints the jumps and the late joiner's values it finds as shortfalls without
#   failing on them. MOTO_WRAP runs each game under a command (say, a debugger). Any of CLIENTS, DELAY_MS, JITTER_MS, LOSS_PERCENT, RIDE_SECONDS, PARTITION_SECONDS set in the
#   environment overrides the preset.
#
# It needs root (it makes namespaces and devices): without the rights, or without the tools, it
# says so and exits 77 (skipped). Everything lives in namespaces this script makes and removes, on
# addresses inside them; nothing leaves the machine.
set -uo pipefail
TOOLS=$(cd "$(dirname "$0")" && pwd)

PRESET=${1:-two}
BUILD=${2:-build}
case "$PRESET" in
  two) d_clients=1 d_delay=100 d_jitter=0 d_loss=5 d_ride=60 d_part=0 ;;
  bad) d_clients=7 d_delay=100 d_jitter=30 d_loss=20 d_ride=75 d_part=20 ;;
  bad-long) d_clients=7 d_delay=100 d_jitter=30 d_loss=20 d_ride=300 d_part=20 ;;
  *) echo "netns-check: unknown preset '$PRESET' (two, bad or bad-long)" >&2; exit 2 ;;
esac
# Eight games pace themselves by the clock: on a machine with few cores the short form takes fewer.
if [ "$PRESET" = bad ] && [ -z "${CLIENTS:-}" ] && [ "$(nproc)" -lt 4 ]; then
  d_clients=3
  echo "netns-check: $(nproc) cores: three clients instead of seven"
fi
CLIENTS=${CLIENTS:-$d_clients}
DELAY_MS=${DELAY_MS:-$d_delay}
JITTER_MS=${JITTER_MS:-$d_jitter}
LOSS_PERCENT=${LOSS_PERCENT:-$d_loss}
RIDE_SECONDS=${RIDE_SECONDS:-$d_ride}
PARTITION_SECONDS=${PARTITION_SECONDS:-$d_part}
QUIET_SECONDS=10        # everyone stands still at the end, so the values can be compared
PARTITION_AT=25         # s after the clients start
NAMES=(Ana Bia Caio Duda Edu Fabi Gil Hugo Iara Joao Kaua)
[ "$CLIENTS" -ge 1 ] && [ "$CLIENTS" -lt ${#NAMES[@]} ] || { echo "netns-check: CLIENTS must be 1 to $((${#NAMES[@]} - 1))" >&2; exit 2; }
if [ "$PARTITION_SECONDS" -gt 0 ] && [ "$RIDE_SECONDS" -lt $((PARTITION_AT + PARTITION_SECONDS + 25)) ]; then
  echo "netns-check: a partition needs RIDE_SECONDS of at least $((PARTITION_AT + PARTITION_SECONDS + 25))" >&2
  exit 2
fi

skip() { echo "netns-check: skipped: $*"; exit 77; }
[ -x "$BUILD/bin/moto" ] && [ -x "$BUILD/bin/moto-services" ] || { echo "netns-check: no game in $BUILD/bin" >&2; exit 2; }
for tool in ip nft vde_switch wirefilter python3; do
  command -v $tool >/dev/null || skip "'$tool' is not installed (tools/setup.sh installs it)"
done
BIN=$(cd "$BUILD/bin" && pwd)
P=mt$$  # prefix of every namespace and device made here
ip netns add ${P}probe 2>/dev/null || skip "cannot make network namespaces here (it needs root and a kernel that allows them)"
ip netns del ${P}probe

WORK=$(mktemp -d -t moto-netns.XXXXXX)
NS_LAN=${P}lan NS_SVC=${P}svc NS_HOST=${P}host
MADE=($NS_LAN)
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for ns in "${MADE[@]}"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
  done
  sleep 0.2
  for ns in "${MADE[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() { echo "netns-check: $*" >&2; echo "logs in $WORK" >&2; exit 1; }

ip netns add $NS_LAN || fail "cannot make the LAN namespace"
lan() { ip netns exec $NS_LAN "$@"; }
lan ip link set lo up
lan ip link add br0 type bridge
lan ip link set br0 up

# Machine k (0 the services, 1 the host, 2.. the clients): namespace, address 10.77.0.(k+1), a
# fixed MAC, and its link eth0 with its peer vK in the LAN namespace.
ns_of() { case $1 in 0) echo $NS_SVC ;; 1) echo $NS_HOST ;; *) echo ${P}c$(($1 - 1)) ;; esac; }
addr_of() { echo 10.77.0.$(($1 + 1)); }
mac_of() { printf '02:00:0a:4d:00:%02x' $(($1 + 1)); }
MACHINES=$((CLIENTS + 2))
for k in $(seq 0 $((MACHINES - 1))); do
  ns=$(ns_of $k)
  ip netns add $ns || fail "cannot make namespace $ns"
  MADE+=($ns)
  ip link add v$k netns $NS_LAN type veth peer name eth0 netns $ns
  ip netns exec $ns ip link set eth0 address $(mac_of $k)
  ip netns exec $ns ip addr add $(addr_of $k)/24 dev eth0
  ip netns exec $ns ip link set eth0 up
  ip netns exec $ns ip link set lo up
  lan ip link set v$k up
done
# Static neighbours: no ARP traffic competing with the game's on the slow links.
for k in $(seq 0 $((MACHINES - 1))); do
  for j in $(seq 0 $((MACHINES - 1))); do
    [ $j -eq $k ] || ip netns exec $(ns_of $k) ip neigh replace $(addr_of $j) lladdr $(mac_of $j) dev eth0 nud permanent
  done
done
lan ip link set v0 master br0
lan ip link set v1 master br0

# A client's link: vK and tap A on their own bridge, tap B on the LAN's bridge, and a vde hub on A
# joined to B through wirefilter, which delays both directions.
DELAY_ARG=$DELAY_MS
[ "$JITTER_MS" -gt 0 ] && DELAY_ARG="$DELAY_MS+$JITTER_MS"
for k in $(seq 2 $((MACHINES - 1))); do
  lan ip link add brc$k type bridge
  lan ip link set brc$k up
  lan ip link set v$k master brc$k
  lan ip tuntap add dev ta$k mode tap
  lan ip tuntap add dev tb$k mode tap
  lan ip link set ta$k master brc$k
  lan ip link set tb$k master br0
  lan ip link set ta$k up
  lan ip link set tb$k up
  mkdir -p "$WORK/vde$k"
  lan vde_switch --daemon --hub --tap ta$k --sock "$WORK/vde$k" </dev/null >"$WORK/vde$k.log" 2>&1 ||
    fail "vde_switch would not start for machine $k"
done
sleep 0.5
for k in $(seq 2 $((MACHINES - 1))); do
  lan setsid -f sh -c "sleep infinity | wirefilter -v $WORK/vde$k:tap://tb$k -d $DELAY_ARG" \
    </dev/null >"$WORK/wirefilter$k.log" 2>&1
  # Loss on the client's UDP, both ways.
  ip netns exec $(ns_of $k) nft -f - <<EOF || fail "nftables refused the loss rules"
table inet loss {
  chain in { type filter hook input priority 0; meta l4proto udp numgen random mod 100 < $LOSS_PERCENT drop; }
  chain out { type filter hook output priority 0; meta l4proto udp numgen random mod 100 < $LOSS_PERCENT drop; }
}
EOF
done
sleep 1

SVC=$(addr_of 0)
ip netns exec $NS_SVC "$BIN/moto-services" --listen $SVC:7350 --relay-port 7351 --relay-host $SVC \
  --secret-file "$WORK/secret" >"$WORK/services.log" 2>&1 &
SVC_PID=$!
PIDS+=($SVC_PID)
for _ in $(seq 1 50); do grep -q "ready http" "$WORK/services.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready http" "$WORK/services.log" || fail "the services did not start: $(cat "$WORK/services.log")"

# The round trip of a client's link: TCP connects to the services (the loss rules spare TCP).
ip netns exec $(ns_of 2) python3 - "$SVC" <<'EOF'
import socket, sys, time
rtts = []
for _ in range(8):
    s = socket.socket()
    t = time.monotonic()
    s.connect((sys.argv[1], 7350))
    rtts.append((time.monotonic() - t) * 1000)
    s.close()
print("client-services round trip (TCP connect): " + ", ".join(f"{r:.0f}" for r in rtts) + " ms")
EOF

export MOTO_SERVICES_URL=http://$SVC:7350 MOTO_LOCAL_PORT=0 ALSOFT_DRIVERS=null MOTO_URL_OPENER=true
now() { date +%s.%N; }
secs_until() { python3 -c "import sys; print(max(1.0, float(sys.argv[1]) - float(sys.argv[2])))" "$1" "$(now)"; }
add() { python3 -c "import sys; print(float(sys.argv[1]) + float(sys.argv[2]))" "$1" "$2"; }

# A rider's script, in seconds of its own run: throttle, turns, chat lines, perhaps a wheelie until
# thrown off and a respawn, and from `stop` on no more input. Stops at `last` (the script
# of the client that will be cut off ends before the cut: after it the game is on the menu).
ride_script() {  # who start stop last
  python3 - "$@" <<'EOF'
import sys
who, start, stop, last = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
names = "Ana Bia Caio Duda Edu Fabi Gil Hugo Iara Joao Kaua".split()
ev = [(start, "press Forward")]
t = start + 4 + (who % 3)
while t + 10 < stop:
    ev += [(t, "press Left"), (t + 2, "release Left"), (t + 5, "press Right"), (t + 7, "release Right")]
    t += 10
if who % 2 == 1:  # a wheelie held until the rider is thrown off, then back on the bike
    t = start + 14 + who
    while t + 12 < stop:
        ev += [(t, "press Wheelie"), (t + 4, "release Wheelie"), (t + 9, "tap Respawn")]
        t += 40
k, t = 1, start + 18 + who * 0.7
while t + 3 < stop:
    ev += [(t, f"type ChatTexto linha {k} de {names[who]}"), (t + 0.2, "tap Enviar")]
    k, t = k + 1, t + 15
ev += [(stop, "release Forward"), (stop, "release Left"), (stop, "release Right")]
for at, what in sorted(ev, key=lambda e: e[0]):
    if at < last:
        print(f"{at:.2f} {what}")
EOF
}

# Starts rider `who` (0 the host) in machine `k`, riding until the wall time STOP_WALL and ending at
# END (wall time), or at `last` seconds of its run for the client that will be cut off. With `menu`
# it starts on the menu and joins through the lobby browser, as a player who comes back does (the
# menu first leaves the lobby it may still belong to).
start_rider() {  # who k file-name end-wall [last] [menu]
  local who=$1 k=$2 file=$3 end=$4 last=${5:-} menu=${6:-}
  local seconds stop first=2
  seconds=$(secs_until "$end")
  stop=$(python3 -c "import sys; print(max(2.0, float(sys.argv[1]) - float(sys.argv[2])))" "$STOP_WALL" "$(now)")
  local mode=(--scene 2 --pref-int Mode=1 --pref-string "ID=$ID")
  [ $who -eq 0 ] && mode=(--scene 2 --pref-int Mode=0 --pref-string LobbyName=Rede --pref-int LobbyMaxPlayers=$((CLIENTS + 2 < 10 ? CLIENTS + 2 : 10)))
  if [ -n "$menu" ]; then
    mode=(--scene 1)
    first=16
  fi
  {
    [ -n "$menu" ] && printf '1 tap Online\n10 tap Sala:Rede\n'
    ride_script $who $first "$stop" "${last:-1e9}"
  } >"$WORK/$file.txt"
  # shellcheck disable=SC2086  # MOTO_WRAP: a command to run each game under (a debugger), unquoted
  ip netns exec $(ns_of $k) ${MOTO_WRAP:-} "$BIN/moto" --headless --realtime --seed $((3 + who)) "${mode[@]}" \
    --prefs "$WORK/${NAMES[$who]}.sqlite" --pref-string playername=${NAMES[$who]} --pref-int jm=0 \
    --script "$WORK/$file.txt" --report "$WORK/$file.jsonl" --report-every 0.016 --report-peer-vars \
    --seconds "$seconds" >"$WORK/$file.log" 2>&1 &
  LAST_PID=$!
}

T0=$(now)
STOP_WALL=$(add "$T0" $((RIDE_SECONDS + 8)))
END_WALL=$(add "$STOP_WALL" $QUIET_SECONDS)
ID=""
start_rider 0 1 r0 "$(add "$END_WALL" 6)"  # the host stays until every client has ended
GAME_PIDS=($LAST_PID)
GAME_FILES=(r0)

# The lobby id, as a player's query sees it.
for _ in $(seq 1 60); do
  ID=$(ip netns exec $(ns_of 2) python3 "$TOOLS/lobby_id.py" "http://$SVC:7350" Rede 2>/dev/null || true)
  [ -n "$ID" ] && break
  sleep 0.5
done
[ -n "$ID" ] || fail "the host's lobby never appeared: $(tail -20 "$WORK/r0.log")"

CUT=0
[ "$PARTITION_SECONDS" -gt 0 ] && CUT=$CLIENTS  # the last client is the one cut off
T1=$(now)
for c in $(seq 1 $CLIENTS); do
  if [ $c -eq $CUT ]; then
    # Its run ends on the menu a while after the link comes back.
    start_rider $c $((c + 1)) r$c "$(add "$T1" $((PARTITION_AT + PARTITION_SECONDS + 4)))" \
      "$(secs_until "$(add "$T1" $((PARTITION_AT - 3)))")"
  else
    start_rider $c $((c + 1)) r$c "$END_WALL"
  fi
  GAME_PIDS+=($LAST_PID)
  GAME_FILES+=(r$c)
  sleep 0.3
done

STATUS_FILE=$WORK/status
: >"$STATUS_FILE"
if [ $CUT -gt 0 ]; then
  ns=$(ns_of $((CUT + 1)))
  sleep "$(secs_until "$(add "$T1" $PARTITION_AT)")"
  echo "partition: ${NAMES[$CUT]} cut off for $PARTITION_SECONDS s at $(now)" | tee -a "$WORK/events"
  echo "cut_start $(now)" >>"$STATUS_FILE"
  ip netns exec $ns nft -f - <<'EOF'
table inet cut {
  chain in { type filter hook input priority -10; iifname "eth0" drop; }
  chain out { type filter hook output priority -10; oifname "eth0" drop; }
}
EOF
  sleep "$PARTITION_SECONDS"
  ip netns exec $ns nft delete table inet cut
  echo "cut_end $(now)" >>"$STATUS_FILE"
  wait "${GAME_PIDS[$CUT]}"
  echo "exit r$CUT $?" >>"$STATUS_FILE"
  # It joins again, as the same player.
  start_rider $CUT $((CUT + 1)) r${CUT}b "$END_WALL" "" menu
  REJOIN_PID=$LAST_PID
  echo "rejoin $(now)" >>"$STATUS_FILE"
fi
for i in "${!GAME_PIDS[@]}"; do
  [ $i -eq $CUT ] && [ $CUT -gt 0 ] && continue
  wait "${GAME_PIDS[$i]}"
  echo "exit ${GAME_FILES[$i]} $?" >>"$STATUS_FILE"
done
if [ $CUT -gt 0 ]; then
  wait $REJOIN_PID
  echo "exit r${CUT}b $?" >>"$STATUS_FILE"
fi
kill -0 $SVC_PID 2>/dev/null && echo "services alive" >>"$STATUS_FILE"

python3 - "$WORK" "$CLIENTS" "$CUT" <<'EOF'
import json, math, os, sys
work, clients, cut = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
names = "Ana Bia Caio Duda Edu Fabi Gil Hugo Iara Joao Kaua".split()
problems = []
status = [l.split() for l in open(work + "/status")]
exits = {s[1]: int(s[2]) for s in status if s[0] == "exit"}
marks = {s[0]: float(s[1]) for s in status if s[0] in ("cut_start", "cut_end", "rejoin")}
for f, code in sorted(exits.items()):
    if code != 0:
        problems.append(f"{f} ({names[int(f[1:].rstrip('b'))]}) ended with status {code}")
if not any(s[0] == "services" for s in status):
    problems.append("the services process is gone")

def report(f):
    try:
        return [json.loads(l) for l in open(f"{work}/{f}.jsonl") if l.strip()]
    except (OSError, ValueError) as e:
        problems.append(f"{f}: unreadable report ({e})")
        return []
runs = {"r0": 0}
for c in range(1, clients + 1):
    runs[f"r{c}"] = c
if cut:
    runs[f"r{cut}b"] = cut
reports = {f: report(f) for f in runs}

# Jumps: a remote bike that moved more than 1 m between two frames, unless its owner's bike did
# so about then (a respawn puts the bike back on the road).
def owner_jumps(name):
    out = []
    for f, who in runs.items():
        if names[who] != name:
            continue
        lines = reports[f]
        for a, b in zip(lines, lines[1:]):
            if math.dist(a["pos"], b["pos"]) > 1.0:
                out.append(b["wall"])
    return out
owner_teleports = {names[w]: owner_jumps(names[w]) for w in set(runs.values())}
steps, bad_jumps, made_jumps, late_frames = [], [], 0, 0
for f, who in runs.items():
    last = {}
    gaps = sorted(b["wall"] - a["wall"] for a, b in zip(reports[f], reports[f][1:]))
    usual = gaps[len(gaps) // 2] if gaps else 0.02
    prev_wall = None
    for line in reports[f]:
        # A frame the viewing game itself was late for (its machine busy) shows a longer stretch of
        # motion at once: not a jump of the copy.
        late = prev_wall is not None and line["wall"] - prev_wall > 2.5 * usual
        prev_wall = line["wall"]
        seen = {}
        for p in line["players"]:
            if not p["name"]:
                continue  # a bike whose rider's name has not arrived yet
            seen[p["name"]] = p["pos"]
            prev = last.get(p["name"])
            if prev is not None:
                d = math.dist(prev, p["pos"])
                steps.append(d)
                if d > 1.0:
                    if any(-4.0 <= line["wall"] - w <= 1.0 for w in owner_teleports.get(p["name"], [])):
                        made_jumps += 1
                    elif late:
                        late_frames += 1
                    else:
                        bad_jumps.append(f"{names[who]} saw {p['name']} jump {d:.2f} m at {line['wall']:.2f}")
        last = seen
steps.sort()
if steps:
    print(f"remote bikes, steps between frames over {len(steps)} frames: median {steps[len(steps)//2]:.3f} m, "
          f"p99 {steps[int(len(steps)*0.99)]:.3f} m, max {steps[-1]:.3f} m; over 1 m: {len(bad_jumps)} the owner "
          f"did not make, {made_jumps} after the owner's respawn, {late_frames} in frames the viewer was late for")
else:
    problems.append("no player saw another player's bike")
# Shortfalls: what the check asks of the game and this run did not meet. Fatal unless
# NETNS_STRICT=0 (the test suite's short form, which still fails on everything else).
shortfalls = bad_jumps[:10]
for who in sorted(set(runs.values())):
    own = [l for f, w in runs.items() if w == who for l in reports[f]]
    if own:
        dist = sum(math.dist(a["pos"], b["pos"]) for a, b in zip(own, own[1:]) if math.dist(a["pos"], b["pos"]) < 1)
        print(f"  {names[who]}: {len(own)} frames, rode {dist:.0f} m, thrown off in "
              f"{sum(1 for a, b in zip(own, own[1:]) if b['dislodged'] and not a['dislodged'])} of them, "
              f"{len(owner_teleports[names[who]])} respawns")

# Replicated values: every two seconds and at the end, each copy of a bike holds values that its
# owner held within the last REPLICA_WINDOW seconds (changes take a delayed, lossy trip). At the
# end everyone has stood still for a while, so there it is plain equality.
import bisect
REPLICA_WINDOW = 3.0
owner_lines = {}
for f, who in runs.items():
    owner_lines.setdefault(names[who], []).extend(reports[f])
for lines in owner_lines.values():
    lines.sort(key=lambda l: l["wall"])
owner_walls = {n: [l["wall"] for l in lines] for n, lines in owner_lines.items()}
def same(got, want):
    if isinstance(want, float) and isinstance(got, (int, float)):
        return abs(got - want) <= 1e-4 * max(1.0, abs(want))
    if isinstance(want, list) and isinstance(got, list) and len(got) == len(want):
        return all(abs(a - b) <= 1e-4 * max(1.0, abs(b)) for a, b in zip(got, want))
    return got == want
cut_window = (marks.get("cut_start", 0) - 1, marks.get("rejoin", 0) + 15) if cut else (0, 0)
# The values must match once everyone has stood still for a while: the last lines.
quiet_from = min(reports[f][-1]["wall"] for f in runs if reports[f] and not (cut and f == f"r{cut}")) - 1.5
compared = mismatched = 0
for f, who in runs.items():
    lines = reports[f]
    if not lines:
        problems.append(f"{f}: no report line")
        continue
    picks, next_at = [], 0
    for l in lines:
        if l["wall"] >= next_at:
            picks.append(l)
            next_at = l["wall"] + 2.0
    picks.append(lines[-1])
    for line in picks:
        for p in line["players"]:
            name = p["name"]
            if name not in owner_lines or (cut and name == names[cut] and cut_window[0] <= line["wall"] <= cut_window[1]):
                continue
            walls = owner_walls[name]
            lo = bisect.bisect_left(walls, line["wall"] - REPLICA_WINDOW)
            hi = bisect.bisect_right(walls, line["wall"] + 0.05)
            recent = owner_lines[name][lo:hi]
            if not recent:
                continue
            for key, got in p["vars"].items():
                compared += 1
                if not any(same(got, o["vars"].get(key)) for o in recent):
                    mismatched += 1
                    # The cut-off run's own last lines are from the cut: along the way only.
                    if (line is lines[-1] or line["wall"] >= quiet_from) and not (cut and f == f"r{cut}"):
                        (shortfalls if cut and f == f"r{cut}b" else problems).append(f"at the end {names[who]} holds {name}'s {key} = {got}; "
                                        f"its owner's latest {recent[-1]['vars'].get(key)}")
print(f"replicated values: {compared} compared along the way, {mismatched} not held by their owners in the "
      f"last {REPLICA_WINDOW:.0f} s (a reliable change held up on the lossy link); at the end: "
      f"{'all equal' if not any(p.startswith('at the end') for p in problems + shortfalls) else 'some differ'}")
whole = [f for f, w in runs.items() if not (cut and w == cut)]
everyone = set(names[w] for w in runs.values())
# Who sees whom once everyone stands still (a second before the first of them ends).
quiet = min(reports[f][-1]["wall"] for f in runs if reports[f] and not (cut and f == f"r{cut}")) - 1.0
for f in whole + ([f"r{cut}b"] if cut else []):
    at = [l for l in reports[f] if l["wall"] <= quiet]
    if at:
        missing = everyone - {names[runs[f]]} - {p["name"] for p in at[-1]["players"]}
        if missing:
            problems.append(f"{names[runs[f]]} does not see {sorted(missing)} at the end")

# Chat: rebuild every player's whole chat list from the windows of its report lines, with the time
# each line first showed.
def chat_of(lines):
    seq, when = {}, {}
    for l in lines:
        n, window = l.get("chatCount", 0), l["chat"]
        for i, text in enumerate(window):
            seq[n - len(window) + i] = text
            when.setdefault(n - len(window) + i, l["wall"])
    return [seq[i] for i in sorted(seq)], [when[i] for i in sorted(seq)]
chats = {f: chat_of(reports[f]) for f in runs}
sent = {}  # line -> when its sender showed it
for f, who in runs.items():
    for text, at in zip(*chats[f]):
        if text.startswith(names[who] + ": "):
            sent.setdefault(text, at)
for f in runs:
    got = chats[f][0]
    for t in set(got):
        if got.count(t) != 1:
            problems.append(f"{names[runs[f]]} got '{t}' {got.count(t)} times")
expected = 0
for f in whole:
    joined = reports[f][0]["wall"] if reports[f] else float("inf")
    due = {t for t, at in sent.items() if at > joined + 2.0}  # sent once this player was in the game
    expected += len(due)
    lost = due - set(chats[f][0])
    if lost:
        problems.append(f"{names[runs[f]]} never got {sorted(lost)[:5]}")
ok_chat = not any("got '" in p or "never got" in p for p in problems)
print(f"chat: {len(sent)} lines sent, {expected} deliveries due to the players in the game throughout: "
      + ("each arrived exactly once" if ok_chat else "some missing or doubled"))

if cut:
    name = names[cut]
    start, end, back = marks["cut_start"], marks["cut_end"], marks["rejoin"]
    log = open(f"{work}/r{cut}.log", errors="replace").read()
    for f in whole:
        lines = reports[f]
        gone = next((l["wall"] for l in lines if l["wall"] > start and name not in [p["name"] for p in l["players"]]), None)
        seen_again = next((l["wall"] for l in lines if l["wall"] > back and name in [p["name"] for p in l["players"]]), None)
        if gone is None:
            problems.append(f"{names[runs[f]]} still sees {name} after the cut")
        if seen_again is None:
            problems.append(f"{names[runs[f]]} never saw {name} again after it joined anew")
        if f == "r0":
            print(f"partition of {name}: the host dropped it {gone - start:.1f} s into the cut" if gone else "",
                  f"and saw it again {seen_again - back:.1f} s after it joined anew" if seen_again else "")
    own = reports[f"r{cut}"]
    if own and own[-1]["wall"] > start + 19 and own[-1]["wall"] > end:
        problems.append(f"{name} still had its bike after the cut ended")
strict = os.environ.get("NETNS_STRICT", "1") != "0"
for p in shortfalls:
    print("NOT MET:", p)
for p in problems:
    print("PROBLEM:", p)
if strict:
    problems += shortfalls
print("netns-check:", "passed" if not problems else f"failed ({len(problems)} problems)",
      f"({len(shortfalls)} shortfalls{'' if strict else ', not fatal here'})" if shortfalls else "")
sys.exit(1 if problems else 0)
EOF
rc=$?
# The logs stay after a failure, or when KEEP_LOGS is set.
if [ $rc -eq 0 ] && [ -z "${KEEP_LOGS:-}" ]; then rm -rf "$WORK"; else echo "logs in $WORK"; fi
exit $rc

#!/bin/bash
# Soak: the services, a hosting game and three joining games on the loopback address, every rider
# riding at random (throttle, brakes, turns, wheelies until thrown off, respawns, chat lines) for
# SECONDS. The memory (resident set) of every process and the size of every game's log are sampled
# as it goes; afterwards both must be flat: no growth past warm-up beyond a small allowance, and the
# logs not growing by more than a few lines a minute. Every game must end with status 0 and still
# see the other three riders at the end. The figures are printed.
#
#   tools/soak-online.sh [SECONDS] [build-dir]     (default 90 s; the long form is 1800)
#
# Traffic stays on 127.0.0.1.
set -uo pipefail
TOOLS=$(cd "$(dirname "$0")" && pwd)

SECONDS_TO_RIDE=${1:-90}
BUILD=${2:-build}
SAMPLE_EVERY=${SAMPLE_EVERY:-2}                 # s between samples
RSS_ALLOWANCE_KB=${RSS_ALLOWANCE_KB:-4096}      # growth allowed past warm-up (KiB), or 3 % if more
LOG_BYTES_PER_MINUTE=${LOG_BYTES_PER_MINUTE:-2048}
[ -x "$BUILD/bin/moto" ] && [ -x "$BUILD/bin/moto-services" ] || { echo "soak: no game in $BUILD/bin" >&2; exit 2; }
[ "$SECONDS_TO_RIDE" -ge 30 ] 2>/dev/null || { echo "soak: ride at least 30 s" >&2; exit 2; }
BIN=$(cd "$BUILD/bin" && pwd)
WORK=$(mktemp -d -t moto-soak.XXXXXX)
PIDS=()
cleanup() { for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "soak: $*" >&2; echo "logs in $WORK" >&2; exit 1; }

"$BIN/moto-services" --listen 127.0.0.1:0 --relay-port 0 --secret-file "$WORK/secret" >"$WORK/services.log" 2>&1 &
SVC=$!
PIDS+=($SVC)
URL=""
for _ in $(seq 1 50); do
  URL=$(grep -o "ready http=[0-9.:]*" "$WORK/services.log" 2>/dev/null | cut -d= -f2)
  [ -n "$URL" ] && break
  sleep 0.1
done
[ -n "$URL" ] || fail "the services did not start: $(cat "$WORK/services.log")"
export MOTO_SERVICES_URL=http://$URL MOTO_LOCAL_PORT=0 ALSOFT_DRIVERS=null MOTO_URL_OPENER=true

# A random ride of `length` seconds for rider `who`, from its own seed.
ride() {  # who length
  python3 - "$@" <<'EOF'
import random, sys
who, length = int(sys.argv[1]), float(sys.argv[2])
rnd = random.Random(1000 + who)
names = "Ana Bia Caio Duda".split()
ev, t, line = [(2.0, "press Forward")], 4.0, 1
held = {"Forward": True}
def toggle(control, at, hold):
    ev.append((at, f"press {control}"))
    ev.append((at + hold, f"release {control}"))
while t < length - 6:
    r = rnd.random()
    if r < 0.35:
        toggle(rnd.choice(["Left", "Right"]), t, rnd.uniform(0.4, 2.0))
    elif r < 0.45:
        toggle("Wheelie", t, rnd.uniform(1.0, 4.5))
    elif r < 0.55:
        toggle("Backward", t, rnd.uniform(0.5, 2.0))
    elif r < 0.65:  # back on the bike if thrown off (R does nothing otherwise)
        ev += [(t, "key r down"), (t + 0.1, "key r up")]
    elif r < 0.70:
        ev += [(t, f"type ChatTexto volta {line} de {names[who]}"), (t + 0.2, "tap Enviar")]
        line += 1
    elif r < 0.75:
        ev.append((t, "tap TrocarCamera"))
    t += rnd.uniform(2.5, 6.0)
ev.append((length - 5, "release Forward"))
for at, what in sorted(ev, key=lambda e: e[0]):
    print(f"{at:.2f} {what}")
EOF
}

NAMES=(Ana Bia Caio Duda)
start_game() {  # who mode-args... ; sets LAST_PID
  local who=$1
  shift
  ride $who "$SECONDS_TO_RIDE" >"$WORK/r$who.txt"
  "$BIN/moto" --headless --realtime --seed $((20 + who)) --scene 2 --prefs "$WORK/r$who.sqlite" \
    --pref-string playername=${NAMES[$who]} --pref-int jm=0 "$@" --script "$WORK/r$who.txt" \
    --report "$WORK/r$who.jsonl" --report-every 1 --seconds "$SECONDS_TO_RIDE" >"$WORK/r$who.log" 2>&1 &
  LAST_PID=$!
}
start_game 0 --pref-int Mode=0 --pref-string LobbyName=Resistencia
GAMES=($LAST_PID)
PIDS+=($LAST_PID)
ID=""
for _ in $(seq 1 60); do
  ID=$(python3 "$TOOLS/lobby_id.py" "http://$URL" Resistencia 2>/dev/null || true)
  [ -n "$ID" ] && break
  sleep 0.5
done
[ -n "$ID" ] || fail "the host's lobby never appeared: $(tail -20 "$WORK/r0.log")"
for who in 1 2 3; do
  start_game $who --pref-int Mode=1 --pref-string "ID=$ID"
  GAMES+=($LAST_PID)
  PIDS+=($LAST_PID)
done

# Samples: time, then for each game its resident set (KiB) and log size (bytes), then the services'
# resident set.
T0=$(date +%s.%N)
while kill -0 "${GAMES[1]}" 2>/dev/null; do
  row="$(python3 -c "import time; print(f'{time.time() - $T0:.1f}')")"
  for i in 0 1 2 3; do
    rss=$(awk '/^VmRSS/ {print $2}' /proc/${GAMES[$i]}/status 2>/dev/null || echo 0)
    row="$row ${rss:-0} $(stat -c %s "$WORK/r$i.log" 2>/dev/null || echo 0)"
  done
  row="$row $(awk '/^VmRSS/ {print $2}' /proc/$SVC/status 2>/dev/null || echo 0)"
  echo "$row" >>"$WORK/samples"
  sleep "$SAMPLE_EVERY"
done
: >"$WORK/status"
for i in 0 1 2 3; do
  wait "${GAMES[$i]}"
  echo "$i $?" >>"$WORK/status"
done

python3 - "$WORK" "$SECONDS_TO_RIDE" "$RSS_ALLOWANCE_KB" "$LOG_BYTES_PER_MINUTE" <<'EOF'
import json, statistics, sys
work, length, allowance, log_rate = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
names = "Ana Bia Caio Duda".split()
problems = []
for line in open(work + "/status"):
    who, code = map(int, line.split())
    if code != 0:
        problems.append(f"{names[who]} ended with status {code}")
rows = [list(map(float, l.split())) for l in open(work + "/samples") if l.strip()]
rows = [r for r in rows if all(r[1 + 2 * i] > 0 for i in range(4))]  # every game still running
if len(rows) < 8:
    problems.append(f"only {len(rows)} samples")
else:
    span = rows[-1][0]
    # Warm-up: the first 40 % (loading, joining, every bike and sound made once).
    def window(lo, hi):
        return [r for r in rows if lo * span <= r[0] <= hi * span]
    early, late = window(0.4, 0.5), window(0.9, 1.0)
    half = window(0.5, 1.0)
    for i, name in enumerate(names):
        base = statistics.median(r[1 + 2 * i] for r in early)
        end = statistics.median(r[1 + 2 * i] for r in late)
        peak = max(r[1 + 2 * i] for r in rows)
        grown = end - base
        log_growth = half[-1][2 + 2 * i] - half[0][2 + 2 * i]
        minutes = (half[-1][0] - half[0][0]) / 60
        rate = log_growth / minutes if minutes > 0 else 0
        print(f"{name}: resident {base / 1024:.1f} MiB after warm-up, {end / 1024:.1f} MiB at the end "
              f"({grown:+.0f} KiB), peak {peak / 1024:.1f} MiB; log {rows[-1][2 + 2 * i] / 1024:.1f} KiB, "
              f"{rate:.0f} bytes a minute over the second half")
        if grown > max(allowance, 0.03 * base):
            problems.append(f"{name}'s memory grew by {grown:.0f} KiB after warm-up")
        if rate > log_rate:
            problems.append(f"{name}'s log grew by {rate:.0f} bytes a minute")
    svc = [r[-1] for r in rows]
    print(f"services: resident {svc[len(svc) // 2] / 1024:.1f} MiB half-way, {svc[-1] / 1024:.1f} MiB at the end")
for who, name in enumerate(names):
    try:
        lines = [json.loads(l) for l in open(f"{work}/r{who}.jsonl") if l.strip()]
    except (OSError, ValueError):
        lines = []
    seen = {p["name"] for p in lines[-3]["players"]} if len(lines) >= 3 else set()
    if seen != set(names) - {name}:
        problems.append(f"{name} sees {sorted(seen)} near the end")
for p in problems:
    print("PROBLEM:", p)
print(f"soak: {length:.0f} s,", "passed" if not problems else f"failed ({len(problems)} problems)")
sys.exit(1 if problems else 0)
EOF
rc=$?
# The logs stay after a failure, or when KEEP_LOGS is set.
if [ $rc -eq 0 ] && [ -z "${KEEP_LOGS:-}" ]; then rm -rf "$WORK"; else echo "logs in $WORK"; fi
exit $rc

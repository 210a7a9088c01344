#!/usr/bin/env bash
# Rides the same seeded scripts with two builds of the game and compares their reports byte for
# byte: a check that a change kept the game's behaviour.
#   tools/compare-ride.sh BEFORE_MOTO AFTER_MOTO
# BEFORE_MOTO is the moto executable of the older build (e.g. one made from `git archive REV`),
# AFTER_MOTO the one under test. Prints one line per ride; exits non-zero when any report differs.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BEFORE_MOTO AFTER_MOTO" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A test-track ride: throttle through the gears, a wheelie, a nose wheelie, turns and a stop.
cat >"$work/track.txt" <<'RIDE'
0 press Forward
4 press Wheelie
6 release Wheelie
8 press Right
9.5 release Right
10 press Left
11 release Left
14 release Forward
14 press Backward
15 press NoseWheelie
16.5 release NoseWheelie
18 release Backward
18.5 press Forward
24 release Forward
RIDE

ride() {  # NAME MOTO ARGS...
  local name=$1 moto=$2
  shift 2
  rm -f "$work/$name.sqlite"
  MOTO_LOCAL_PORT=0 MOTO_URL_OPENER=true ALSOFT_DRIVERS=null "$moto" --headless --prefs "$work/$name.sqlite" \
    --report "$work/$name.jsonl" --report-every 0.1 "$@" >"$work/$name.log" 2>&1
}

status=0
for side in before after; do
  moto=$1
  [ "$side" = after ] && moto=$2
  ride "track-$side" "$moto" --scene TestTrack --seed 3 --pref-int jm=0 --script "$work/track.txt" --seconds 26
  ride "play-$side" "$moto" --seed 5 --script "$root/docs/playthrough.txt" --seconds 70
done
for name in track play; do
  lines=$(wc -l <"$work/$name-after.jsonl")
  if cmp -s "$work/$name-before.jsonl" "$work/$name-after.jsonl"; then
    echo "ride $name: $lines report lines, identical"
  else
    echo "ride $name: the reports differ ($(wc -l <"$work/$name-before.jsonl") and $lines lines); first difference:"
    diff <(tr ',' '\n' <"$work/$name-before.jsonl") <(tr ',' '\n' <"$work/$name-after.jsonl") | head -20 || true
    status=1
  fi
done
exit $status

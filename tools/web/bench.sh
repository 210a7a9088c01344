#!/usr/bin/env bash
# The browser build's benchmark, printed in one run:
# - the physics step of one riding bike (the test track, throttle held), built natively and as
#   WebAssembly run by node, side by side with their ratio (goal: WebAssembly <= 1.5x native);
# - the page's frame time in headless Chromium, riding in the town at "Baixa" and at "Média".
#   tools/web/bench.sh [STEPS]   (default 3000 steps a run, five runs of each, alternating)
# node compiles the WebAssembly with its optimising tier from the start (--no-liftoff): a page
# reaches that code within its first seconds, and the physics step is timed for the long ride, not
# for the compiler's warm-up.
set -euo pipefail
cd "$(dirname "$0")/../.."
steps="${1:-3000}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="${MOTO_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target moto-bike-step >/dev/null
tools/web/build.sh build-web >/dev/null
cmake --build build-web -j"$jobs" --target moto-bike-step >/dev/null

native=()
wasm=()
for _ in 1 2 3 4 5; do
  native+=("$(build/bin/moto-bike-step "$steps")")
  wasm+=("$(node --no-liftoff build-web/bin/moto-bike-step.js "$steps")")
done
python3 - "${native[@]}" "${wasm[@]}" <<'PY'
import json, statistics, sys
runs = [json.loads(a) for a in sys.argv[1:]]
def figures(build):
    mine = [r for r in runs if r["build"] == build]
    return statistics.median(r["usPerStep"] for r in mine), min(r["usPerStepMin"] for r in mine)
# Both builds must have ridden the same ride (same end point, rider still on) for the times to compare.
ends = {(tuple(r["end"]), r["dislodged"]) for r in runs}
if len(ends) != 1:
    sys.exit(f"bench: the builds rode different rides ({sorted(ends)}); the times do not compare")
n_mean, n_best = figures("native")
w_mean, w_best = figures("wasm")
print("bike physics step (one riding bike, test track), us per step:")
print(f"  {'':14s}{'native':>10s}{'wasm (node)':>14s}{'ratio':>8s}")
print(f"  {'median run':14s}{n_mean:10.1f}{w_mean:14.1f}{w_mean / n_mean:8.2f}")
print(f"  {'fastest block':14s}{n_best:10.1f}{w_best:14.1f}{w_best / n_best:8.2f}   (goal: ratio <= 1.5)")
(end, off), = ends
print(f"  both rode to z = {end[2]:.1f} m{', the rider thrown off' if off else ''} in {runs[0]['steps']} steps")
PY
python3 tools/web/check.py --page build-web/web --frame-times

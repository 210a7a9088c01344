#!/usr/bin/env bash
# The browser build's benchmark, printed in one run:
# - the physics step of one riding bike (the test track, throttle held), built natively and as
#   WebAssembly run by node, side by side with their ratio (goal: WebAssembly <= 1.5x native);
# - the page's frame time in headless Chromium, riding in the town at "Baixa" and at "Média".
#   tools/web/bench.sh [STEPS]   (default 3000 steps a run, three runs of each, alternating)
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
for _ in 1 2 3; do
  native+=("$(build/bin/moto-bike-step "$steps")")
  wasm+=("$(node build-web/bin/moto-bike-step.js "$steps")")
done
python3 - "${native[@]}" "${wasm[@]}" <<'PY'
import json, statistics, sys
runs = [json.loads(a) for a in sys.argv[1:]]
def figures(build):
    mine = [r for r in runs if r["build"] == build]
    return statistics.median(r["usPerStep"] for r in mine), min(r["usPerStepMin"] for r in mine)
n_mean, n_best = figures("native")
w_mean, w_best = figures("wasm")
print("bike physics step (one riding bike, test track), us per step:")
print(f"  {'':14s}{'native':>10s}{'wasm (node)':>14s}{'ratio':>8s}")
print(f"  {'median run':14s}{n_mean:10.1f}{w_mean:14.1f}{w_mean / n_mean:8.2f}")
print(f"  {'fastest block':14s}{n_best:10.1f}{w_best:14.1f}{w_best / n_best:8.2f}   (goal: ratio <= 1.5)")
PY
python3 tools/web/check.py --page build-web/web --frame-times

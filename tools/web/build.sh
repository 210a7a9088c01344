#!/usr/bin/env bash
# Builds the browser page: the libraries (cached, see build-deps.sh), then the game with
# emscripten into <build folder>/web (default build-web/web).
#   tools/web/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-web}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
prefix="$(tools/web/build-deps.sh | tail -1)"
jobs="${MOTO_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOTO_WEB_DEPS="$prefix" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
echo "page: $build/web/index.html"

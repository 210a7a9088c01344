#!/usr/bin/env bash
# Installs every Debian package the project needs (only what is missing), configures and builds.
#   tools/setup.sh            install and build
#   tools/setup.sh test       install, build and run every test
#   tools/setup.sh run [ARGS] install, build and start the game
#   tools/setup.sh web        also the browser build's tools; build the page (build-web/web)
#   tools/setup.sh web-check  build the page and play it in headless Chromium (tools/web/check.py)
#   tools/setup.sh web-serve [ARGS]  build the page and serve it (tools/web/serve.py ARGS)
set -euo pipefail

cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  # engine
  libsqlite3-dev nlohmann-json3-dev libbullet-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1
  libimgui-dev libfreetype-dev fonts-dejavu-core libstb-dev
  libopenal-dev libopenal1
  # networking and services
  libenet-dev libsodium-dev libcpp-httplib-dev libhiredis-dev redis-server
  # network faults between test hosts in namespaces (tools/netns-check.sh): loss, delay
  nftables vde-switch vde-wirefilter iproute2
  # service benchmarks (moto-services against a static server)
  wrk nginx-light curl python3
  # desktop integration and headless display for screenshots
  xdg-utils xvfb xauth xdotool
)

# The browser build: emscripten, Debian's source packages of its libraries (dpkg-dev unpacks
# them), and Chromium for the headless check.
WEB_PACKAGES=(emscripten dpkg-dev chromium python3)
mode=${1:-build}
case "$mode" in
  web | web-check | web-serve) PACKAGES+=("${WEB_PACKAGES[@]}") ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  # Another package manager (automatic updates on a fresh machine) may hold apt's locks: wait for
  # them a few minutes, saying so, then fail clearly.
  wait_for_apt() {
    local waited=0 limit=${MOTO_APT_LOCK_WAIT:-300}
    while fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1; do
      if [ "$waited" -ge "$limit" ]; then
        echo "setup: another package manager still holds apt's lock after ${limit} s; try again when it has finished" >&2
        exit 1
      fi
      [ "$waited" -eq 0 ] && echo "setup: another package manager holds apt's lock; waiting up to ${limit} s"
      sleep 5
      waited=$((waited + 5))
    done
  }
  apt_lock_timeout="-o DPkg::Lock::Timeout=${MOTO_APT_LOCK_WAIT:-300}"
  if command -v fuser >/dev/null 2>&1; then wait_for_apt; fi
  $SUDO apt-get $apt_lock_timeout update -qq ||
    { echo "setup: apt-get update failed (see above; another package manager may hold its lock)" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get $apt_lock_timeout install -y -qq --no-install-recommends "${missing[@]}" ||
    { echo "setup: installing the packages failed (see above; another package manager may hold its lock)" >&2; exit 1; }
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ $# -gt 0 ] && shift
case "$mode" in
  web | web-check | web-serve)
    tools/web/build.sh build-web
    case "$mode" in
      web-check) exec python3 tools/web/check.py --page build-web/web ;;
      web-serve) exec python3 tools/web/serve.py --dir build-web/web "$@" ;;
    esac
    exit 0
    ;;
esac

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

case "$mode" in
  build) ;;
  test)
    # No display and no sound card needed: audio goes to OpenAL's null backend. The bad-network
    # suite needs root for its namespaces and is skipped, saying why, without it.
    ALSOFT_DRIVERS=null ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
    ;;
  run)
    # Online play needs the services: when none answers at MOTO_SERVICES_URL (a local address),
    # start one in the background that outlives this game, so a second window finds it.
    url=${MOTO_SERVICES_URL:-http://127.0.0.1:7350}
    hostport=${url#http://}
    hostport=${hostport%%/*}
    svc_host=${hostport%:*}
    svc_port=${hostport##*:}
    [ "$svc_port" = "$hostport" ] && svc_port=80
    services_answer() {
      (exec 3<>"/dev/tcp/$svc_host/$svc_port" &&
        printf 'GET /healthz HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$svc_host" >&3 &&
        head -n 1 <&3 | grep -q ' 200') 2>/dev/null
    }
    case "$svc_host" in
      127.*|localhost)
        if ! services_answer; then
          log_dir=${XDG_STATE_HOME:-$HOME/.local/state}/moto
          mkdir -p "$log_dir"
          echo "setup: starting moto-services on $svc_host:$svc_port (log: $log_dir/moto-services.log)"
          setsid build/bin/moto-services --listen "$svc_host:$svc_port" >>"$log_dir/moto-services.log" 2>&1 < /dev/null &
          for _ in $(seq 1 50); do services_answer && break; sleep 0.1; done
        fi
        ;;
    esac
    exec build/bin/moto "$@"
    ;;
  *)
    echo "setup: unknown mode '$mode' (build, test, run, web, web-check or web-serve)" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The long form of the fuzz suite: builds the libFuzzer targets with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer (build-fuzz/), then runs each for a number of inputs from its
# corpus and prints its figures.
#   tools/fuzz/run.sh [RUNS] [TARGET...]    RUNS defaults to 1000000; TARGETs default to all
# New inputs the fuzzer finds go to build-fuzz/found/<target>/, not into the kept corpus; a crash
# leaves its input in build-fuzz/ and ends the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-1000000}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(net_fuzz_decoder content_fuzz_data app_fuzz_script services_fuzz_api services_fuzz_relay)

declare -A corpus=(
  [net_fuzz_decoder]=net/fuzz/corpus
  [content_fuzz_data]=content/fuzz/corpus
  [app_fuzz_script]=app/fuzz/corpus
  [services_fuzz_api]=services/fuzz/corpus/api
  [services_fuzz_relay]=services/fuzz/corpus/relay
)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DMOTO_FUZZ=ON -DMOTO_BUILD_TESTS=OFF -DMOTO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"${MOTO_JOBS:-4}" --target "${targets[@]}"

for t in "${targets[@]}"; do
  found=build-fuzz/found/$t
  mkdir -p "$found"
  start=$(date +%s)
  log=build-fuzz/$t.log
  ( cd build-fuzz && ALSOFT_DRIVERS=null "bin/$t" -runs="$runs" -print_final_stats=1 "found/$t" "../${corpus[$t]}" ) >"$log" 2>&1 || {
    echo "fuzz: $t found a fault; see $log" >&2
    tail -40 "$log" >&2
    exit 1
  }
  if grep -q "runtime error:" "$log"; then
    echo "fuzz: $t ran into undefined behaviour; see $log" >&2
    grep -m5 "runtime error:" "$log" >&2
    exit 1
  fi
  secs=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
  peak=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz: $t: $execs inputs in ${secs} s ($rate/s), coverage $cov edges, peak RSS $peak MB, no fault"
done

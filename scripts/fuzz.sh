#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# on its committed corpus. New inputs go to a scratch folder; a crash leaves
# its input in build-fuzz/artifacts and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cores=$(nproc)

# SNIPSITE_SQLITE_LIBRARY may name a libsqlite3.a another build made: the
# library is built without the fuzzing flags anyway.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSNIPSITE_FUZZ=ON -DSNIPSITE_TESTS=OFF -DSNIPSITE_BENCH=OFF \
  -DSNIPSITE_SQLITE_LIBRARY="${SNIPSITE_SQLITE_LIBRARY:-}" >/dev/null
cmake --build build-fuzz -j "$cores"

mkdir -p build-fuzz/artifacts
# Each fuzzer uses one core, so as many run at once as there are cores;
# each still gets its full time. Results are reported in target order.
run_target() {
  local name="$1" corpus="$2" scratch="$3" status=0
  build-fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name"- \
    "$scratch" "$corpus" >build-fuzz/"$name".log 2>&1 || status=$?
  echo "$status" >build-fuzz/"$name".status
}
names=()
running=0
for target in fuzz/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  corpus="fuzz/corpus/${name%_fuzz}"
  scratch="build-fuzz/new-inputs/$name"
  mkdir -p "$corpus" "$scratch"
  rm -f build-fuzz/"$name".status
  echo "== $name: ${seconds}s"
  names+=("$name")
  run_target "$name" "$corpus" "$scratch" &
  running=$((running + 1))
  if ((running >= cores)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${names[@]}"; do
  if [[ "$(cat build-fuzz/"$name".status 2>/dev/null)" != 0 ]]; then
    echo "!! $name failed; see build-fuzz/$name.log"
    tail -30 build-fuzz/"$name".log
    status=1
  else
    echo "== $name"
    grep -E "stat::number_of_executed_units|stat::new_units_added" build-fuzz/"$name".log || true
  fi
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# on its committed corpus. New inputs go to a scratch folder; a crash leaves
# its input in build-fuzz/artifacts and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSNIPSITE_FUZZ=ON -DSNIPSITE_TESTS=OFF -DSNIPSITE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

mkdir -p build-fuzz/artifacts
status=0
for target in fuzz/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  corpus="fuzz/corpus/${name%_fuzz}"
  scratch="build-fuzz/new-inputs/$name"
  mkdir -p "$corpus" "$scratch"
  echo "== $name: ${seconds}s"
  if ! build-fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name"- \
      "$scratch" "$corpus" >build-fuzz/"$name".log 2>&1; then
    echo "!! $name failed; see build-fuzz/$name.log"
    tail -30 build-fuzz/"$name".log
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" build-fuzz/"$name".log || true
  fi
done
exit $status

#!/usr/bin/env bash
# `make bench`: runs the benchmark scripts under bench/ against a build
# folder. Add a script to the list to have it run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

scripts=(
  bench/export_bench.sh
  bench/stream_bench.sh
  bench/memory_bench.sh
  bench/plan_bench.sh
)
for script in "${scripts[@]}"; do
  bash "$script" "$build"
done

#!/usr/bin/env bash
# Plan benchmark: snipsite-batch plan against the article stream alone, on
# the export benchmark's project of PLAN_BENCH_ROWS articles (default
# "100000 1000000", one project each; split size 5000, batch size 1000).
# Each figure is the best of PLAN_BENCH_REPEAT runs (default 3). The plan
# streams every article and renders nothing, so it should take the stream's
# time plus the fingerprints and the plan file: the target is at most 110%.
#
#   bench/plan_bench.sh [build-folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
sizes="${PLAN_BENCH_ROWS:-100000 1000000}"
repeat="${PLAN_BENCH_REPEAT:-3}"
work="$(mktemp -d /tmp/snipsite-plan-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j 2 --target snipsite-batch stream_bench export_project_bench >/dev/null

best() {  # best wall time in seconds of "$@", run $repeat times
  local best="" t
  for ((i = 0; i < repeat; ++i)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  echo "$best"
}

status=0
for rows in $sizes; do
  project="$work/project-$rows"
  "$build/export_project_bench" "$project" "$rows" >/dev/null
  stream=$(best "$build/stream_bench" "$project/data" 1000 1 drop)
  plan=$(cd "$project" && best "$build/snipsite-batch" plan -o plan.json)
  ratio=$(echo "scale=2; $plan / $stream" | bc)
  printf '%8d articles: stream %6.2f s, plan %6.2f s, plan/stream %s\n' "$rows" "$stream" "$plan" "$ratio"
  if (($(echo "$ratio > 1.10" | bc))); then status=1; fi
  rm -rf "$project"
done
exit "$status"

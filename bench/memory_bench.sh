#!/usr/bin/env bash
# Memory benchmark: the peak memory of a whole run must not grow with the
# database. Generates two projects of 100,000 and 1,000,000 articles with the
# same three sites (batch_size 1000, split_size 5000), so the larger one
# streams ten times the rows past the same exports, and reports both peaks.
# Target: within 10% of each other.
#
#   bench/memory_bench.sh [build-folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d /tmp/snipsite-memory-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j 2 --target snipsite export_project_bench >/dev/null

declare -A peak
for articles in 100000 1000000; do
  project="$work/p$articles"
  "$build/export_project_bench" "$project" "$articles" 5000 >/dev/null
  # The same three sites for both sizes: the rest of the stream is counted only.
  head -n 4 "$project/CREATE.csv" >"$project/CREATE.tmp" && mv "$project/CREATE.tmp" "$project/CREATE.csv"
  sed -i 's/"batch_size": *[0-9]*/"batch_size": 1000/' "$project/config.json"
  (cd "$project" && /usr/bin/time -f "%M" -o "$work/peak.txt" "$build/snipsite" -workers 1 \
      >"$work/out.txt" 2>"$work/err.txt") || { tail -5 "$work/err.txt" >&2; exit 1; }
  grep -q "Total articles streamed: $articles" "$work/out.txt" ||
    { echo "memory bench: not every article was streamed" >&2; exit 1; }
  peak[$articles]="$(cat "$work/peak.txt")"
  rm -rf "$project"
done

awk -v a="${peak[100000]}" -v b="${peak[1000000]}" 'BEGIN {
  printf "memory bench: batch_size 1000, split_size 5000, three sites\n"
  printf "  100,000 articles:   peak %.1f MiB\n", a / 1024
  printf "  1,000,000 articles: peak %.1f MiB  (%+.1f%%; target within 10%%)\n", b / 1024, (b - a) * 100 / a
}'

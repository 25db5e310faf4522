#!/usr/bin/env bash
# Export benchmark. Generates a project of 100,000 articles (split_size
# 5000, so 20 sites), then measures in one run:
#   - the floor: a program that writes the same files with the same sizes
#     into the same folders and does nothing else;
#   - the whole sequential export (-workers 1), with its peak memory;
#   - the whole parallel export (-workers 2).
# Each is run EXPORT_BENCH_REPEAT times (default 2) from an empty export
# folder; the best time counts.
#
#   bench/export_bench.sh [build-folder]
# EXPORT_BENCH_ARTICLES and EXPORT_BENCH_DIR change the size and the place.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
articles="${EXPORT_BENCH_ARTICLES:-100000}"
repeat="${EXPORT_BENCH_REPEAT:-2}"
work="${EXPORT_BENCH_DIR:-$(mktemp -d /tmp/snipsite-export-bench-XXXXXX)}"
keep="${EXPORT_BENCH_KEEP:-0}"
project="$work/project"
cleanup() { [[ "$keep" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

cmake --build "$build" -j 2 --target snipsite export_project_bench export_floor_bench >/dev/null
"$build/export_project_bench" "$project" "$articles" 5000 >/dev/null

# Runs "$@" from an empty export folder; sets seconds and peak_kib.
measure() {
  rm -rf "$project/export"
  sync
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || {
    echo "export bench: command failed: $*" >&2
    tail -5 "$work/err.txt" >&2
    exit 1
  }
  read -r seconds peak_kib <"$work/time.txt"
}

# The best of `repeat` runs: sets best and best_peak_kib.
best_of() {
  best=""
  best_peak_kib=0
  for ((i = 0; i < repeat; i++)); do
    measure "$@"
    if [[ -z "$best" ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
    fi
    if ((peak_kib > best_peak_kib)); then best_peak_kib="$peak_kib"; fi
    echo "  run: $(basename "$1") ${*:2}: $seconds s, peak $((peak_kib / 1024)) MiB" >&2
  done
}

cd "$project"
best_of "$build/snipsite" -workers 1
sequential="$best"
sequential_peak_kib="$best_peak_kib"
if grep -q "Warning" "$work/out.txt"; then
  echo "export bench: the export printed warnings:" >&2
  grep -m 5 "Warning" "$work/out.txt" >&2
  exit 1
fi

# The manifest of what the export wrote, for the floor.
(cd "$project/export" && find . -type f -printf '%s %P\n') >"$work/manifest.txt"
files=$(wc -l <"$work/manifest.txt")
bytes=$(awk '{ total += $1 } END { print total }' "$work/manifest.txt")
pages=$(grep -c '\.html$' "$work/manifest.txt" || true)

best_of "$build/export_floor_bench" "$work/manifest.txt" "$project/export"
floor="$best"

best_of "$build/snipsite" -workers 2
parallel="$best"
parallel_peak_kib="$best_peak_kib"

awk -v articles="$articles" -v files="$files" -v pages="$pages" -v bytes="$bytes" \
  -v floor="$floor" -v seq="$sequential" -v par="$parallel" \
  -v seqpeak="$sequential_peak_kib" -v parpeak="$parallel_peak_kib" -v repeat="$repeat" 'BEGIN {
  printf "export bench: %d articles, %d files (%d html, %.1f KiB per file on average), best of %d\n",
    articles, files, pages, bytes / files / 1024, repeat
  printf "  floor (same files, same sizes):  %7.2f s\n", floor
  printf "  sequential export (1 worker):    %7.2f s  = %.2fx floor       (target <= 1.50x)\n",
    seq, seq / floor
  printf "  parallel export (2 workers):     %7.2f s  = %.2fx sequential  (target <= 0.60x)\n",
    par, par / seq
  printf "  peak memory: sequential %.1f MiB, parallel %.1f MiB       (target < 100 MiB)\n",
    seqpeak / 1024, parpeak / 1024
}'

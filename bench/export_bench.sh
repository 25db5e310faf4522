#!/usr/bin/env bash
# Export benchmark. Generates a project of 100,000 articles (split_size
# 5000, so 20 sites), then measures side by side:
#   - the floor: a program that writes the same files with the same sizes
#     into the same folders and does nothing else;
#   - the floor written by two threads: what a second core gains for file
#     writing alone on this machine;
#   - the whole sequential export (-workers 1), with its peak memory;
#   - the whole parallel export (-workers 2);
#   - both again over the files of the export before them (a re-export,
#     what operators do most), against the same run into an empty folder;
#   - the floor written by K processes, each on whole site folders of its
#     own (folders side by side share no lock in the kernel), against the
#     export with export.concurrent_sites K (K sites side by side, one
#     worker each), with its peak memory;
#   - with EXPORT_BENCH_BASELINE naming another build's program, that
#     program's sequential export, to tell what a change costs it.
#   - with export.manifest and random_seed: the sequential export into an
#     empty folder, which also hashes every file, and an identical
#     re-export over it, which finds every file unchanged and writes none.
# After one unmeasured export, they run in turn, EXPORT_BENCH_REPEAT rounds
# (default 2), each after `sync` and a pause; the best time of each counts.
#
#   bench/export_bench.sh [build-folder]
# EXPORT_BENCH_ARTICLES and EXPORT_BENCH_DIR change the size and the place;
# EXPORT_BENCH_KEEP=1 keeps the generated project; EXPORT_BENCH_SITES is K
# (default 8, or the number of cores where there are fewer, at least 2).
# The large case, 1,000,000
# articles (200 sites of 5,000), is EXPORT_BENCH_ARTICLES=1000000: it needs
# about 18 GB of free disk (4 GB of database, 14 GB of pages) and a long
# while.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
articles="${EXPORT_BENCH_ARTICLES:-100000}"
repeat="${EXPORT_BENCH_REPEAT:-2}"
work="${EXPORT_BENCH_DIR:-$(mktemp -d /tmp/snipsite-export-bench-XXXXXX)}"
keep="${EXPORT_BENCH_KEEP:-0}"
cores=$(nproc)
sites="${EXPORT_BENCH_SITES:-$((cores < 8 ? (cores < 2 ? 2 : cores) : 8))}"
baseline="${EXPORT_BENCH_BASELINE:-}"
project="$work/project"
cleanup() { [[ "$keep" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

cmake --build "$build" -j 2 --target snipsite export_project_bench export_floor_bench >/dev/null
"$build/export_project_bench" "$project" "$articles" 5000 >/dev/null
cd "$project"
# The same project with the manifest kept and a seed, in a folder of its own.
manifest_project="$work/manifest-project"
mkdir -p "$manifest_project"
for item in CREATE.csv data templates inject; do ln -sfn "$project/$item" "$manifest_project/$item"; done
sed 's/"export":{/"random_seed":1,"export":{"manifest":true,/' "$project/config.json" \
  >"$manifest_project/config.json"

declare -A best peak user
# Runs "$@" and keeps the best time and the highest peak memory under the
# name $1. A name starting with "re-" runs over the files the run before it
# left; every other run starts from an empty export folder.
measure() {
  local name="$1" seconds kib cpu sys
  shift
  [[ "$name" == re-* ]] || rm -rf "$project/export" "$manifest_project/export"
  sync
  # The file system keeps just-deleted inodes aside for a few seconds; a run
  # started at once would create its files around them.
  sleep "${EXPORT_BENCH_SETTLE:-6}"
  if ! /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
    echo "export bench: $name failed" >&2
    tail -5 "$work/err.txt" >&2
    exit 1
  fi
  read -r seconds kib cpu sys <"$work/time.txt"
  # System time tells file-system trouble from a slower program.
  echo "  $name: $seconds s, user $cpu s, system $sys s, peak $((kib / 1024)) MiB" >&2
  if [[ -z "${best[$name]:-}" ]] || awk -v a="$seconds" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
    best[$name]="$seconds"
  fi
  if [[ -z "${user[$name]:-}" ]] || awk -v a="$cpu" -v b="${user[$name]}" 'BEGIN { exit !(a < b) }'; then
    user[$name]="$cpu"
  fi
  if ((kib > ${peak[$name]:-0})); then peak[$name]="$kib"; fi
}

# One export first that is not measured: the database was just written and
# the disk is still busy with it, which made the first measured run an
# outlier at a million articles. It also tells the floor what to write.
sync
if ! "$build/snipsite" -workers 1 >"$work/out.txt" 2>"$work/err.txt"; then
  echo "export bench: the first export failed" >&2
  tail -5 "$work/err.txt" >&2
  exit 1
fi
if grep -q "Warning" "$work/out.txt"; then
  echo "export bench: the export printed warnings:" >&2
  grep -m 5 "Warning" "$work/out.txt" >&2
  exit 1
fi
(cd "$project/export" && find . -type f -printf '%s %P\n') >"$work/manifest.txt"
# The manifest dealt out by site: manifest-<t>.txt holds every K-th site
# folder whole, for the floor written by K processes side by side.
awk -v k="$sites" -v dir="$work" '{
  site = substr($2, 1, index($2, "/") - 1)
  if (!(site in slot)) slot[site] = count++ % k
  print > (dir "/manifest-" slot[site] ".txt")
}' "$work/manifest.txt"
floor_sites() {
  local pids=() manifest pid
  for manifest in "$work"/manifest-*.txt; do
    "$build/export_floor_bench" "$manifest" "$project/export" >/dev/null &
    pids+=("$!")
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
}
export -f floor_sites
export work build project
# config.json with export.concurrent_sites set to $1, or without it.
concurrent_sites() {
  sed -i -E 's/"concurrent_sites":[0-9]+,//g' "$project/config.json"
  if [[ -n "$1" ]]; then
    sed -i -E 's/"export":\{/"export":{"concurrent_sites":'"$1"',/' "$project/config.json"
  fi
}

for ((round = 1; round <= repeat; round++)); do
  measure sequential "$build/snipsite" -workers 1
  measure re-sequential "$build/snipsite" -workers 1
  measure re-parallel "$build/snipsite" -workers 2
  measure floor "$build/export_floor_bench" "$work/manifest.txt" "$project/export"
  measure floor2 "$build/export_floor_bench" "$work/manifest.txt" "$project/export" 2
  measure parallel "$build/snipsite" -workers 2
  measure floor-sites bash -c floor_sites
  concurrent_sites "$sites"
  measure concurrent "$build/snipsite" -workers 1
  concurrent_sites ""
  if [[ -n "$baseline" ]]; then measure baseline "$baseline" -workers 1; fi
  measure manifest env -C "$manifest_project" "$build/snipsite" -workers 1
  measure re-manifest env -C "$manifest_project" "$build/snipsite" -workers 1
  if [[ -n "$(find "$manifest_project/export" -type f -newer "$manifest_project/export/.snipsite/run.json" -not -path '*/.snipsite/*' -print -quit)" ]]; then
    echo "export bench: the identical re-export with the manifest wrote files" >&2
    exit 1
  fi
done

files=$(wc -l <"$work/manifest.txt")
bytes=$(awk '{ total += $1 } END { print total }' "$work/manifest.txt")
pages=$(grep -c '\.html$' "$work/manifest.txt" || true)
awk -v articles="$articles" -v files="$files" -v pages="$pages" -v bytes="$bytes" \
  -v floor="${best[floor]}" -v floor2="${best[floor2]}" -v seq="${best[sequential]}" \
  -v par="${best[parallel]}" -v seqpeak="${peak[sequential]}" -v parpeak="${peak[parallel]}" \
  -v reseq="${best[re-sequential]}" -v repar="${best[re-parallel]}" \
  -v sequser="${user[sequential]}" \
  -v sites="$sites" -v floorsites="${best[floor-sites]}" -v conc="${best[concurrent]}" \
  -v concpeak="${peak[concurrent]}" -v base="${best[baseline]:-}" -v cores="$cores" \
  -v man="${best[manifest]}" -v reman="${best[re-manifest]}" \
  -v repeat="$repeat" 'BEGIN {
  printf "export bench: %d articles, %d files (%d html, %.1f KiB per file on average), best of %d\n",
    articles, files, pages, bytes / files / 1024, repeat
  printf "  floor (same files, same sizes):  %7.2f s\n", floor
  printf "  floor with 2 threads:            %7.2f s  = %.2fx floor\n", floor2, floor2 / floor
  printf "  sequential export (1 worker):    %7.2f s  = %.2fx floor       (target <= 1.30x)\n",
    seq, seq / floor
  printf "  parallel export (2 workers):     %7.2f s  = %.2fx sequential  (target <= 0.90x)\n",
    par, par / seq
  printf "  sequential re-export:            %7.2f s  = %.2fx sequential  (target <= 1.15x)\n",
    reseq, reseq / seq
  printf "  parallel re-export:              %7.2f s  = %.2fx parallel    (target <= 1.15x)\n",
    repar, repar / par
  printf "  export keeping the manifest:      %7.2f s  = %.2fx sequential  (%+.1f us per page)\n",
    man, man / seq, (man - seq) * 1e6 / pages
  printf "  identical re-export, manifest:    %7.2f s  = %.2fx sequential  (target well under 0.5x)\n",
    reman, reman / seq
  printf "  user CPU of the sequential export: %.2f s = %.1f us per article  (target <= 12 us)\n",
    sequser, sequser * 1e6 / articles
  printf "  peak memory: sequential %.1f MiB, parallel %.1f MiB       (target < 64 MiB)\n",
    seqpeak / 1024, parpeak / 1024
  printf "  floor in %d folders, %d processes:  %7.2f s  = %.2fx floor       (%d cores)\n",
    sites, sites, floorsites, floorsites / floor, cores
  printf "  %d sites side by side (1 worker): %7.2f s  = %.2fx floor in %d folders (target <= 1.50x)\n",
    sites, conc, conc / floorsites, sites
  printf "  peak memory of %d sites side by side: %.1f MiB\n", sites, concpeak / 1024
  if (base != "")
    printf "  sequential export against the baseline: %.2f s against %.2f s = %.3fx  (target <= 1.03x)\n",
      seq, base, seq / base
}'

#!/usr/bin/env bash
# Runs the Windows build under wine: the example project exported by
# snipsite.exe from a folder with a UTF-8 name must match the Linux
# program's export byte for byte (both under one random_seed), and the
# cross-built test programs (unit tests, and end-to-end tests that drive
# snipsite.exe) each run once.
# Usage: scripts/test-windows.sh [WINDOWS-BUILD] [JOBS] [LINUX-BUILD]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/${1:-build-windows}"
jobs="${2:-2}"
linux_build="$root/${3:-build}"

# A wine prefix of the build's own, quiet, without the .NET and browser
# installers it would offer.
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "Creating the wine prefix"
  wine wineboot --init >/dev/null 2>&1
fi
# One persistent wine server, started before any test: otherwise the
# background processes it starts with the first program keep that
# program's pipes open, and the test reading them never sees their end.
# The server the prefix creation started may still be running: end it, or
# the persistent one cannot start.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
wine wineboot >/dev/null 2>&1 || true
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT

cmake --build "$build" -j "$jobs"

echo "== The example project, exported on both systems"
work="$(mktemp -d)"
trap 'rm -rf "$work"; cleanup' EXIT
"$root/scripts/example-data.sh" "$root/example/data" >/dev/null
for side in linux windows; do
  project="$work/$side/Zoë/café-sites"
  mkdir -p "$project"
  cp -r "$root/example/config.json" "$root/example/CREATE.csv" "$root/example/templates" \
    "$root/example/inject" "$root/example/data" "$project/"
  # With a seed, both systems draw the same related picks and headings.
  sed -i '0,/{/s//{"random_seed": 20261217,/' "$project/config.json"
done
if [[ ! -x "$linux_build/snipsite" ]]; then
  echo "No Linux program at $linux_build/snipsite: run make build first." >&2
  exit 1
fi
(cd "$work/linux/Zoë/café-sites" && "$linux_build/snipsite" >"$work/linux.out" 2>&1)
(cd "$work/windows/Zoë/café-sites" && wine "$build/snipsite.exe" >"$work/windows.out" 2>&1)
status=0
if ! cmp -s "$work/linux.out" "$work/windows.out"; then
  echo "!! The console output differs:"
  diff "$work/linux.out" "$work/windows.out" | head -20
  status=1
fi
# Under one random_seed the two exports must be the same, byte for byte:
# every page, sitemap, index page, robots.txt and script.
linux_export="$work/linux/Zoë/café-sites/export"
windows_export="$work/windows/Zoë/café-sites/export"
if ! diff -r -x .snipsite "$linux_export" "$windows_export" >"$work/diff"; then
  echo "!! The exported files differ:"
  head -20 "$work/diff"
  status=1
fi
# The manifests list the same files with the same sizes, hashes and types;
# only the runs' names and the modification times are each system's own.
own_times() { sed -e 's/"modified_ns": [0-9-]*/T/' -e 's/"run": "[0-9]*"/R/' "$1"; }
for manifest in "$linux_export"/.snipsite/*/manifest.json; do
  other="$windows_export/.snipsite/$(basename "$(dirname "$manifest")")/manifest.json"
  if ! diff <(own_times "$manifest") <(own_times "$other" 2>/dev/null) >"$work/diff"; then
    echo "!! The manifests differ: $manifest"
    head -20 "$work/diff"
    status=1
  fi
done
pages=$(cd "$linux_export" && find . -name '*.html' ! -name index.html | wc -l)
echo "   $pages pages and their sites' other files match"
[[ $status == 0 ]] || exit 1

echo "== The test programs under wine"
cd "$build"
ctest --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# Takes the README's screenshots: exports the example project into a
# temporary copy once per style, opens pages in headless Chromium and writes
# docs/screenshots/*.png. Fails when a page renders blank.
# Usage: scripts/screenshots.sh [PATH-TO-SNIPSITE]   (default: build/snipsite)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-build/snipsite}"
[[ "$program" == /* ]] || program="$root/$program"
out="$root/docs/screenshots"

if [[ ! -x "$program" ]]; then
  echo "No program at $program: build it first (make build)." >&2
  exit 1
fi
SNIPSITE_SCREENSHOT_DEPS=1 "$root/scripts/install-deps.sh"
for tool in chromium node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing: run SNIPSITE_SCREENSHOT_DEPS=1 scripts/install-deps.sh" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/example/config.json" "$root/example/CREATE.csv" "$root/example/templates" \
  "$root/example/inject" "$work/"
"$root/scripts/example-data.sh" "$work/data" >/dev/null

styles=(modern monochrome cyberpunk gallery)
for style in "${styles[@]}"; do
  (cd "$work" && "$program" -template "$style" >"$work/$style.log")
  mv "$work/export" "$work/export-$style"
done

# shoot PAGE PNG WIDTH HEIGHT
shoot() {
  local page="$1" png="$2" profile
  if [[ ! -f "$page" ]]; then
    echo "Missing page $page" >&2
    exit 1
  fi
  profile="$(mktemp -d "$work/profile.XXXXXX")"
  rm -f "$png"
  # No network: names resolve nowhere, so the bucket's head scripts fail at
  # once instead of holding up the load event.
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --host-resolver-rules="MAP * ~NOTFOUND" \
    --user-data-dir="$profile" --window-size="$3,$4" --screenshot="$png" \
    "file://$page" >"$work/chromium.log" 2>&1 || {
      cat "$work/chromium.log" >&2
      exit 1
    }
  if [[ ! -s "$png" ]]; then
    cat "$work/chromium.log" >&2
    echo "Chromium wrote no screenshot of $page" >&2
    exit 1
  fi
  node "$root/scripts/png-check.js" "$png"
}

mkdir -p "$out"
article="living-room/japandi-living-room-ideas.html"
for style in "${styles[@]}"; do
  shoot "$work/export-$style/$article" "$out/article-$style.png" 1280 1800
done
# The front page comes from index.gohtml, the same for every style.
shoot "$work/export-modern/living-room/index.html" "$out/index.png" 1280 1500
echo "Screenshots written to $out"

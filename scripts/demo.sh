#!/usr/bin/env bash
# Runs the exporter on the example project: creates the example databases
# when they are missing, exports every site of example/CREATE.csv in direct
# mode and tells where the sites are.
# Usage: scripts/demo.sh [PATH-TO-SNIPSITE]   (default: build/snipsite)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-build/snipsite}"
[[ "$program" == /* ]] || program="$root/$program"
if [[ ! -x "$program" ]]; then
  echo "No program at $program: build it first (make build)." >&2
  exit 1
fi

"$root/scripts/example-data.sh" "$root/example/data"

# The program looks for config.json next to itself and in its parent folder
# first; neither holds one, so the working folder, example/, is the project.
echo
(cd "$root/example" && "$program")

export_dir="$root/example/export"
echo
echo "The sites are in $export_dir:"
first=""
for site in "$export_dir"/*/; do
  [[ -f "$site/index.html" ]] || continue
  site="${site%/}"
  pages=$(find "$site" -maxdepth 1 -name '*.html' ! -name index.html | wc -l)
  printf '  %-14s %4d article pages, index.html, sitemap.xml, robots.txt\n' "$(basename "$site")/" "$pages"
  first="${first:-$site}"
done
if [[ -n "$first" ]]; then
  echo
  echo "Open a site's front page in a browser, for example:"
  echo "  xdg-open $first/index.html"
  echo "or serve them all and browse http://localhost:8000/$(basename "$first")/index.html:"
  echo "  python3 -m http.server --directory $export_dir 8000"
  echo "To upload them to their buckets with an rclone remote (see Publishing in the README):"
  echo "  scripts/publish.sh example REMOTE"
fi

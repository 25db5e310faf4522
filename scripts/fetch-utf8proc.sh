#!/usr/bin/env bash
# Brings the utf8proc sources (utf8proc.c, utf8proc.h, utf8proc_data.c) into
# tools/utf8proc/source for the Windows build, from the Debian source package
# pinned in tools/utf8proc/source.txt, and checks them against
# tools/utf8proc/SHA256SUMS. The machine's own Debian mirrors serve the
# source package through a private apt configuration, so the system's
# package lists stay untouched. Does nothing when the checked files are there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/tools/utf8proc"
out="$dir/source"

setting() { awk -v key="$1" '$1 == key { print $2 }' "$dir/source.txt"; }
package="$(setting package)"
version="$(setting version)"
folder="$(setting folder)"

if [[ -f "$out/utf8proc.c" ]] && (cd "$out" && sha256sum --quiet -c "$dir/SHA256SUMS") >/dev/null 2>&1; then
  exit 0
fi

echo "Fetching the utf8proc sources ($package $version)"
work="$dir/cache"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/parts"
# The system's Debian entries, as source entries.
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$file" ]] || continue
  if grep -q '^URIs: .*debian' "$file"; then
    sed 's/^Types: deb$/Types: deb-src/' "$file" >"$work/parts/$(basename "$file")"
  fi
done
if [[ -f /etc/apt/sources.list ]]; then
  grep -E '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$work/parts/list.list" || true
fi
apt_options=(-qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update
(cd "$work" && apt-get "${apt_options[@]}" source --download-only "$package=$version")
upstream="${version%-*}"
mkdir -p "$work/unpacked"
tar -xzf "$work/${package}_${upstream}.orig.tar.gz" -C "$work/unpacked" \
  "$folder/utf8proc.c" "$folder/utf8proc.h" "$folder/utf8proc_data.c" "$folder/LICENSE.md"
if ! (cd "$work/unpacked/$folder" && sha256sum --quiet -c "$dir/SHA256SUMS"); then
  echo "The utf8proc files of $package $version do not match tools/utf8proc/SHA256SUMS" >&2
  exit 1
fi
rm -rf "$out"
mv "$work/unpacked/$folder" "$out"
rm -rf "$work"

#!/usr/bin/env bash
# Creates the example project's databases from example/seed: for every
# seed/databases/NAME.sql, the database DEST/NAME (for instance
# 01-living-room.db) is built from that file followed by seed/generate.sql.
# Databases that already exist are left alone.
# Usage: scripts/example-data.sh [DEST]   (default: example/data)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seed="$root/example/seed"
dest="${1:-$root/example/data}"

if ! command -v sqlite3 >/dev/null 2>&1; then
  echo "sqlite3 is missing: run scripts/install-deps.sh" >&2
  exit 1
fi

mkdir -p "$dest"
for theme in "$seed"/databases/*.sql; do
  name="$(basename "$theme" .sql)"
  db="$dest/$name"
  [[ -e "$db" ]] && continue
  partial="$dest/.$name.partial"
  rm -f "$partial"
  cat "$theme" "$seed/generate.sql" | sqlite3 -bail "$partial"
  mv "$partial" "$db"
  echo "Created $db"
done

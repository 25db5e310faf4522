#!/usr/bin/env bash
# Uploads the sites of a project to their buckets with rclone: one
# `rclone sync` per CREATE.csv row whose site the last export run finished,
# from the site folder to REMOTE:<bucket>. Objects are compared by checksum
# (and size), so a file whose bytes did not change is not sent again;
# objects the site no longer has are deleted from the bucket. The folder
# of manifests (.snipsite) and temporary files are never uploaded.
#
# The remote is the name of an rclone remote, with its credentials in
# rclone's own configuration (`rclone config`, or RCLONE_CONFIG_* variables):
# this script never reads or prints them.
#
#   scripts/publish.sh [--cache-control VALUE] [--create-csv FILE] [--dry-run]
#                      [--site FOLDERING]... PROJECT REMOTE [--site FOLDERING]...
#                      [-- RCLONE_OPTIONS...]
#
# --cache-control  the Cache-Control header of every uploaded object
#                  (default "public, max-age=3600"; "" sends none)
# --create-csv     the site list inside PROJECT (default CREATE.csv)
# --dry-run        show what would be sent and deleted, change nothing
# --site           publish only the row of this foldering (repeatable; the
#                  options may also follow PROJECT REMOTE, so that a task of
#                  a batch can append its own sites to a fixed command)
# After "--", options for every rclone call (for example -v, --s3-acl).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

usage() {
  sed -n '/^#   scripts/,/^# After/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

cache_control="public, max-age=3600"
create_csv="CREATE.csv"
dry_run=()
sites=()
positionals=()
extra=()
while (($# > 0)); do
  case "$1" in
    --cache-control) (($# >= 2)) || usage; cache_control="$2"; shift 2 ;;
    --create-csv) (($# >= 2)) || usage; create_csv="$2"; shift 2 ;;
    --dry-run) dry_run=(--dry-run); shift ;;
    --site) (($# >= 2)) || usage; sites+=("$2"); shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -*) usage ;;
    *) positionals+=("$1"); shift ;;
  esac
done
((${#positionals[@]} == 2)) || usage
project="${positionals[0]}"
remote="${positionals[1]%:}"

command -v rclone >/dev/null 2>&1 || { echo "publish: rclone is not installed" >&2; exit 1; }
command -v node >/dev/null 2>&1 || { echo "publish: node is not installed" >&2; exit 1; }

headers=()
if [[ -n "$cache_control" ]]; then headers=(--header-upload "Cache-Control: $cache_control"); fi

plan="$(node "$here/publish-plan.js" "$project" "$create_csv" "${sites[@]}")"
status=0
while IFS=$'\t' read -r bucket folder; do
  echo "Publishing $folder to $remote:$bucket"
  # /.snipsite/ lies inside a site folder only when a foldering names the
  # export folder itself; .*.part files are what a killed run can leave.
  if ! rclone sync "$folder" "$remote:$bucket" --checksum \
    --exclude "/.snipsite/**" --exclude ".*.part" \
    "${headers[@]}" "${dry_run[@]}" "${extra[@]}"; then
    echo "publish: the upload of $folder to $remote:$bucket failed" >&2
    status=1
  fi
done <<<"$plan"
exit "$status"

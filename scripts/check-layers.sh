#!/usr/bin/env bash
# Checks that the modules of src/ depend one way only: every `#include "…"`
# of a file under src/<module>/ must name its own module or one the table
# below allows. A file that reaches up or sideways is named with its include,
# and the check fails.
#
# The table is the architecture on one page. Read a line as "a file of this
# module may include from these modules":
#
#            batch
#              |
#            main
#           /    \
#     exporter    database
#        |            |
#       site          |
#        |            |
#     template        |
#        |            |
#     buffered        |
#        \           /
#     text helpers, shared records, base (every module may use them)
#
# batch is the companion program that plans an export and runs the tasks
# of a plan; it builds on main's export run.
#
# base is the platform layer and the plain building blocks (errors, queues,
# console, paths); records holds the records several modules share (Config,
# SnippetArticle, Image, ArticleMeta); text holds the text helpers (Ucwords,
# escapeJSON, htmlEscape, parseTime, formatDate). template is the template
# language alone: the records it renders and the functions it offers beyond
# its built-ins come from site, which holds the pages' records, the style
# variants, the content layout and the site's template functions.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [base]="base"
  [records]="records base"
  [text]="text records base"
  [buffered]="buffered text records base"
  [template]="template buffered text records base"
  [database]="database text records base"
  [site]="site template buffered text records base"
  [exporter]="exporter site template buffered text records base"
  [main]="main exporter site database template buffered text records base"
  [batch]="batch main exporter site database template buffered text records base"
)

status=0
while IFS= read -r file; do
  module="${file#src/}"
  module="${module%%/*}"
  if [[ -z "${allowed[$module]+set}" ]]; then
    echo "$file: module '$module' is not in the table of scripts/check-layers.sh"
    status=1
    continue
  fi
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    # An include without a folder names a file beside the includer.
    [[ "$target" == */* ]] || continue
    target_module="${target%%/*}"
    if [[ " ${allowed[$module]} " != *" $target_module "* ]]; then
      echo "$file:$line_number: includes \"$target\": $module may not use $target_module"
      status=1
    fi
  done <"$file"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)

if ((status == 0)); then
  echo "Module layers: every include of src/ points down or within its module."
fi
exit "$status"

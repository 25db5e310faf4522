#!/usr/bin/env bash
# Stream benchmark. Generates a data folder holding one database of
# STREAM_BENCH_ROWS (default 1,000,000) qualifying posts, then measures side
# by side, each the best of STREAM_BENCH_REPEAT runs (default 3),
# alternating:
#   - the command-line tool selecting the same seven columns of the same
#     table to /dev/null;
#   - the article stream delivering every row through the article queue
#     (query, column reading, JSON decoding, hand-over to a consumer).
# Target: the stream reaches at least the tool's rows per second on a
# machine with 4 or more processors (decoder threads beside the stream's);
# on one or two, where the stream decodes on its own thread, at least 90%.
#
# STREAM_BENCH_SHAPE picks the rows: "export" (the default) are the export
# benchmark's articles, 6 images, 6 related keywords and 8 paragraphs of
# about 310 bytes, some 4.1 KB a row; "small" are 3 images, 5 keywords and
# 3 paragraphs of about 200 bytes, made with the sqlite3 tool.
#
#   bench/stream_bench.sh [build-folder]
# STREAM_BENCH_DECODERS sets the number of decoder threads (default: as the
# program decides from the machine; 0 decodes on the stream's thread).
# STREAM_BENCH_BATCH sets the batch size (default 1000), STREAM_BENCH_CONSUMER
# what the consumer does with each article (chunk, the default, or drop; see
# stream_bench.cpp); STREAM_BENCH_DIR
# the place of the generated folder, kept when STREAM_BENCH_KEEP=1 (a kept
# database of the right size is reused).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rows="${STREAM_BENCH_ROWS:-1000000}"
batch="${STREAM_BENCH_BATCH:-1000}"
consumer="${STREAM_BENCH_CONSUMER:-chunk}"
repeat="${STREAM_BENCH_REPEAT:-3}"
shape="${STREAM_BENCH_SHAPE:-export}"
decoders="${STREAM_BENCH_DECODERS:-}"
work="${STREAM_BENCH_DIR:-$(mktemp -d /tmp/snipsite-stream-bench-XXXXXX)}"
keep="${STREAM_BENCH_KEEP:-0}"
cleanup() { [[ "$keep" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

if [[ -z "${STREAM_BENCH_PROGRAM:-}" ]]; then
  cmake --build "$build" -j 2 --target stream_bench export_project_bench >/dev/null
fi
program="${STREAM_BENCH_PROGRAM:-$build/stream_bench}"

data="$work/data-$shape"
db="$data/posts.db"
mkdir -p "$data"
if [[ ! -f "$db" ]] || [[ "$(sqlite3 "$db" 'SELECT count(*) FROM posts')" != "$rows" ]]; then
  rm -f "$db"
fi
if [[ ! -f "$db" && "$shape" == export ]]; then
  "$build/export_project_bench" "$work/project" "$rows" >/dev/null
  mv "$work/project/data/articles.db" "$db"
  rm -rf "$work/project"
elif [[ ! -f "$db" ]]; then
  # Three images, five related keywords and three paragraphs of about 200
  # bytes per post; each row's text differs by its number.
  sqlite3 "$db" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug TEXT, images TEXT,
                    ai_title TEXT, snippet TEXT, created_at DATETIME);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO posts
SELECT i,
       'best trail running shoes ' || i,
       'best-trail-running-shoes-' || i,
       '[{"image_url":"https://images.example.com/photos/' || i || '-1.jpg","title":"Trail running shoes on a rocky path ' || i || '"},'
         || '{"image_url":"https://images.example.com/photos/' || i || '-2.jpg","title":"Close view of the outsole"},'
         || '{"image_url":"https://images.example.com/photos/' || i || '-3.jpg","title":"Runner crossing a stream"}]',
       'The Best Trail Running Shoes for Every Kind of Terrain, Part ' || i,
       '{"related_kw":["trail shoes ' || i || '","running shoes for mud","waterproof trail shoes","lightweight trail runners","trail shoe sizing"],'
         || '"description":["Choosing trail running shoes ' || i || ' starts with the ground you run on most: soft mud needs deep lugs, hard-packed paths reward a smoother outsole, and rocky trails call for a protective plate under the forefoot.",'
         || '"Fit matters more than any feature. Leave a thumb''s width in front of your longest toe, make sure the heel does not slip on climbs, and try shoes on in the afternoon when your feet are largest.",'
         || '"Finally, think about the distance. Cushioned models \u2014 heavier but kinder on long descents \u2014 suit ultra runners, while short, fast routes favour a lighter shoe with a lower drop and a firmer ride."]}',
       datetime(1700000000 + i * 37, 'unixepoch')
FROM n;
SQL
fi
size_mib=$(($(stat -c %s "$db") / 1048576))
cat "$db" >/dev/null  # both sides read from the page cache

query="SELECT id, keyword, slug, images, ai_title, snippet, created_at FROM posts;"
now() { date +%s.%N; }
cli_best=""
stream_best=""
for ((i = 0; i < repeat; i++)); do
  start=$(now)
  sqlite3 "$db" "$query" >/dev/null
  seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  if [[ -z "$cli_best" ]] || awk -v a="$seconds" -v b="$cli_best" 'BEGIN { exit !(a < b) }'; then
    cli_best="$seconds"
  fi

  result=$("$program" "$data" "$batch" 1 "$consumer" $decoders | tail -1)
  streamed=$(awk '{ sub("rows=", "", $1); print $1 }' <<<"$result")
  seconds=$(awk '{ sub("seconds=", "", $2); print $2 }' <<<"$result")
  producer=$(awk '{ sub("producer_cpu=", "", $3); print $3 }' <<<"$result")
  process=$(awk '{ sub("process_cpu=", "", $4); print $4 }' <<<"$result")
  if [[ "$streamed" != "$rows" ]]; then
    echo "stream bench: the stream delivered $streamed rows, not $rows" >&2
    exit 1
  fi
  if [[ -z "$stream_best" ]] || awk -v a="$seconds" -v b="$stream_best" 'BEGIN { exit !(a < b) }'; then
    stream_best="$seconds"
    stream_producer="$producer"
    stream_process="$process"
  fi
done

awk -v rows="$rows" -v size="$size_mib" -v batch="$batch" -v repeat="$repeat" -v consumer="$consumer" -v shape="$shape" \
  -v cli="$cli_best" -v stream="$stream_best" -v producer="$stream_producer" \
  -v process="$stream_process" -v decoders="${decoders:-by machine}" -v cores="$(nproc)" 'BEGIN {
  printf "stream bench: %d %s rows, %d MiB database, batch size %d, consumer %s, decoders %s, %d processors, best of %d\n",
    rows, shape, size, batch, consumer, decoders, cores, repeat
  printf "  sqlite3 tool, seven columns to /dev/null: %6.2f s  %9.0f rows/s\n", cli, rows / cli
  printf "  article stream through the queue:         %6.2f s  %9.0f rows/s  = %.0f%% of the tool (target >= %d%%)\n",
    stream, rows / stream, 100 * cli / stream, (cores >= 4 ? 100 : 90)
  printf "    (processor time of the producer thread: %.2f s, of the whole process: %.2f s)\n", producer, process
}'

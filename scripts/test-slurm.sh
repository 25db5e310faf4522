#!/usr/bin/env bash
# Runs planned exports on a real batch engine: starts a one-machine Slurm
# cluster (munged, slurmctld and slurmd from Debian's packages, with a
# generated key and slurm.conf, everything in a temporary folder and
# stopped at exit), then exports the example project and a generated
# project of 20,000 articles as 4 tasks each through scripts/slurm/submit.sh,
# and checks every exported file byte for byte, and the site lines, against
# one snipsite run of the same project with the same random_seed.
#
#   scripts/test-slurm.sh [BUILD]    (as root; BUILD defaults to build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
snipsite="$build/snipsite"
batch="$build/snipsite-batch"
tasks=4

if [[ $(id -u) != 0 ]]; then
  echo "test-slurm: the daemons are started as root; run as root" >&2
  exit 1
fi
for program in munged slurmctld slurmd sbatch rclone node; do
  command -v "$program" >/dev/null || PATH="$PATH:/usr/sbin"
  command -v "$program" >/dev/null || {
    echo "test-slurm: $program is missing (SNIPSITE_SLURM_DEPS=1 scripts/install-deps.sh)" >&2
    exit 1
  }
done

tmp="$(mktemp -d /tmp/snipsite-slurm.XXXXXX)"
chmod 0755 "$tmp"
stop_daemon() {
  local pid_file="$1"
  [[ -s "$pid_file" ]] || return 0
  local pid
  pid="$(cat "$pid_file")"
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  stop_daemon "$tmp/slurmd.pid"
  stop_daemon "$tmp/slurmctld.pid"
  stop_daemon "$tmp/munged.pid"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# munge: its key and socket in the temporary folder.
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool"
chmod 0755 "$tmp/munge"
dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$tmp/munge/munge.key"
munged --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.socket" \
  --pid-file="$tmp/munged.pid" --log-file="$tmp/munged.log" --seed-file="$tmp/munge/munge.seed"

host="$(hostname -s)"
port=$((20000 + RANDOM % 20000))
cat >"$tmp/slurm.conf" <<CONF
ClusterName=snipsite-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/munge.socket
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do
  sinfo -h -o %T 2>/dev/null | grep -q idle && break
  sleep 0.2
done
if ! sinfo -h -o %T 2>/dev/null | grep -q idle; then
  echo "test-slurm: the node did not come up" >&2
  tail -20 "$tmp/slurmctld.log" "$tmp/slurmd.log" >&2 || true
  exit 1
fi
echo "Slurm is up: node $host with $(nproc) CPUs"

# The site lines of a run: from the first site's line to the last one's,
# without blank lines (each task's output begins at its first site).
site_lines() { sed -n '/^\[/,$p' "$1" | sed '/SKIPPED - no articles left$/,$d; /^Total articles streamed/,$d' | grep -v '^$' || true; }

# The manifests of an export folder, each without its run's name and its
# files' modification times, which differ from run to run; a manifest that
# does not carry the name in run.json is shown as such.
manifests() {
  node - "$1/.snipsite" <<'JS'
const fs = require('fs');
const path = require('path');
const folder = process.argv[2];
if (!fs.existsSync(folder)) process.exit(0);
const run = JSON.parse(fs.readFileSync(path.join(folder, 'run.json'), 'utf8')).run;
const walk = (dir) => fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))
  .forEach((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return walk(file);
    if (entry.name !== 'manifest.json') return;
    const manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (manifest.run !== run) console.log(`${file}: not of the run in run.json`);
    delete manifest.run;
    manifest.files.forEach((f) => delete f.modified_ns);
    console.log(path.relative(folder, file), JSON.stringify(manifest));
  });
walk(folder);
JS
}

# One project, exported once by snipsite and once as a job of $tasks tasks
# (with SNIPSITE_PUBLISH, if set, passed on to every task).
check_project() {
  local name="$1" project="$2"
  cp -r "$project" "$tmp/$name-one"
  (cd "$tmp/$name-one" && "$snipsite" >"$tmp/$name-one.out")
  local started=$SECONDS
  "$root/scripts/slurm/submit.sh" -n "$tasks" -p "$project" -b "$batch" >"$tmp/$name-job.out"
  echo "$name: $tasks tasks ran in $((SECONDS - started)) s"
  sed -n 's/^\(Task [0-9]*: exit status .*\)$/  \1/p' "$tmp/$name-job.out"
  if ! diff -r --exclude=.snipsite "$tmp/$name-one/export" "$project/export" >/dev/null; then
    echo "test-slurm: $name: the tasks' files differ from the one-process export" >&2
    diff -rq --exclude=.snipsite "$tmp/$name-one/export" "$project/export" | head >&2
    exit 1
  fi
  if ! diff <(manifests "$tmp/$name-one/export") <(manifests "$project/export") >/dev/null; then
    echo "test-slurm: $name: the tasks' manifests differ from the one-process export's" >&2
    diff <(manifests "$tmp/$name-one/export") <(manifests "$project/export") | head -c 2000 >&2
    exit 1
  fi
  local joined="$tmp/$name-tasks.lines"
  : >"$joined"
  for ((task = 0; task < tasks; ++task)); do site_lines "$project/snipsite-logs/task-$task.out" >>"$joined"; done
  if ! diff <(site_lines "$tmp/$name-one.out") "$joined" >/dev/null; then
    echo "test-slurm: $name: the tasks' site lines differ from the one-process run's" >&2
    diff <(site_lines "$tmp/$name-one.out") "$joined" | head >&2
    exit 1
  fi
  echo "$name: $(find "$project/export" -type f | wc -l) files identical to the one-process export"
}

# The example project, with a seed.
cp -r "$root/example" "$tmp/example"
rm -rf "$tmp/example/export" "$tmp/example/data"
"$root/scripts/example-data.sh" "$tmp/example/data" >/dev/null
sed -i 's/"split_size": 100,/"split_size": 100,\n  "random_seed": 31,/' "$tmp/example/config.json"
grep -q '"manifest": true' "$tmp/example/config.json" || {
  echo "test-slurm: the example no longer keeps manifests" >&2
  exit 1
}
# Each task publishes its own sites to a folder remote, as soon as it ends.
remote="$tmp/remote"
mkdir -p "$remote"
export RCLONE_CONFIG="$tmp/rclone.conf" RCLONE_CONFIG_SITES_TYPE=alias \
  RCLONE_CONFIG_SITES_REMOTE="$remote"
export SNIPSITE_PUBLISH="$root/scripts/publish.sh --cache-control 'public, max-age=60' . sites"
check_project example "$tmp/example"
unset SNIPSITE_PUBLISH
published=0
while IFS=, read -r bucket foldering _; do
  if ! diff -r "$tmp/example/export/$foldering" "$remote/$bucket" >/dev/null; then
    echo "test-slurm: example: bucket $bucket does not hold exactly site $foldering's files" >&2
    diff -rq "$tmp/example/export/$foldering" "$remote/$bucket" | head >&2
    exit 1
  fi
  published=$((published + 1))
done < <(tail -n +2 "$tmp/example/CREATE.csv" | tr -d '\r')
if [[ $(find "$remote" -mindepth 1 -maxdepth 1 | wc -l) != "$published" ]]; then
  echo "test-slurm: example: the remote holds other buckets than the $published sites'" >&2
  ls "$remote" >&2
  exit 1
fi
# After the batch, publishing the whole project finds the batch's sites
# finished and already sent.
if ! "$root/scripts/publish.sh" "$tmp/example" sites -- -v >"$tmp/publish.out" 2>&1 ||
  grep -E 'INFO  : .*: (Copied|Deleted)' "$tmp/publish.out"; then
  echo "test-slurm: example: publishing after the batch failed or sent again what its tasks sent" >&2
  tail "$tmp/publish.out" >&2
  exit 1
fi
echo "example: each task published its sites: $published buckets hold exactly their files"

# 20,000 articles in two databases, 20 sites of 1,000 and a row skipped.
gen="$tmp/generated"
mkdir -p "$gen/data"
cp -r "$root/example/templates" "$root/example/inject" "$gen/"
cat >"$gen/config.json" <<JSON
{"split_size": 1000, "worker_count": 2, "template": "modern", "random_seed": 20000,
 "export_folder": "export", "data_folder": "data", "inject_folder": "inject",
 "export": {"generate_sitemap": true}, "memory": {"batch_size": 500}}
JSON
{
  echo "bucket,foldering,name"
  for i in $(seq -w 1 21); do echo "bucket-$i,site-$i,Author $i"; done
} >"$gen/CREATE.csv"
for part in 1 2; do
  sqlite3 "$gen/data/part-$part.db" <<SQL
CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug TEXT, images TEXT,
                    ai_title TEXT, snippet TEXT, created_at DATETIME);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO posts SELECT i, 'idea ' || i || ' of part $part', 'p$part-idea-' || i,
  '[{"image_url":"https://img.example/$part/' || i || '.jpg","title":"Picture ' || i || '"}]',
  'Idea ' || i, '{"related_kw":["idea","Heading one","Heading two"],"description":["First paragraph of idea ' || i || '.","Second paragraph."]}',
  '2024-03-05 14:07:09' FROM n;
SQL
done
check_project generated "$gen"
echo "test-slurm: passed"

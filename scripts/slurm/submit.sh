#!/usr/bin/env bash
# Plans an export and runs it as a Slurm job array of N tasks, then reports
# each task's exit status.
#
#   scripts/slurm/submit.sh -n TASKS [-p PROJECT] [-b SNIPSITE_BATCH] [-f "RUN FLAGS"]
#                           [-- SBATCH OPTIONS...]
#
# PROJECT (default: the working folder) must lie on a file system every
# node sees, and so must its data and export folders. The plan is written to
# PROJECT/plan.json and the tasks' outputs to PROJECT/snipsite-logs/. The
# script waits for the job (sbatch --wait) and exits with 0 when every task
# ended with 0, 3 when the worst was 3, and 1 otherwise (a task that left no
# status counts as failed).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

tasks=""
project="$PWD"
batch="$(command -v snipsite-batch || true)"
flags=""
while (($# > 0)); do
  case "$1" in
    -n) tasks="$2"; shift 2 ;;
    -p) project="$2"; shift 2 ;;
    -b) batch="$2"; shift 2 ;;
    -f) flags="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 -n TASKS [-p PROJECT] [-b SNIPSITE_BATCH] [-f FLAGS] [-- SBATCH OPTIONS]" >&2
       exit 2 ;;
  esac
done
if [[ ! "$tasks" =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: -n TASKS is required: a number from 1" >&2
  exit 2
fi
if [[ -z "$batch" ]]; then
  echo "$0: snipsite-batch is not on PATH: name it with -b" >&2
  exit 2
fi
batch="$(cd "$(dirname "$batch")" && pwd)/$(basename "$batch")"
project="$(cd "$project" && pwd)"
logs="$project/snipsite-logs"

cd "$project"
"$batch" plan -o plan.json
rm -rf "$logs"
mkdir -p "$logs"

echo "Submitting $tasks tasks"
job_status=0
sbatch --wait --parsable --array="0-$((tasks - 1))" --chdir="$project" \
  --output="$logs/slurm-%A_%a.log" \
  --export="ALL,SNIPSITE_BATCH=$batch,SNIPSITE_PLAN=plan.json,SNIPSITE_LOGS=$logs,SNIPSITE_FLAGS=$flags" \
  "$@" "$here/snipsite-batch.sbatch" || job_status=$?

worst=0
for ((task = 0; task < tasks; ++task)); do
  status="$(cat "$logs/task-$task.status" 2>/dev/null || echo none)"
  echo "Task $task: exit status $status"
  case "$status" in
    0) ;;
    3) ((worst == 0)) && worst=3 ;;
    *) worst=1 ;;
  esac
done
if ((worst == 0 && job_status != 0)); then worst=1; fi
exit "$worst"

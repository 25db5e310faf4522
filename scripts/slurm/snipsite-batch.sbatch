#!/usr/bin/env bash
# One task of a planned export, as an element of a Slurm job array: task
# SLURM_ARRAY_TASK_ID of SLURM_ARRAY_TASK_COUNT exports its range of the
# plan's rows. submit.sh makes the plan and submits this script; by hand:
#
#   sbatch --array=0-3 --chdir=PROJECT \
#     --export=ALL,SNIPSITE_BATCH=/opt/snipsite/snipsite-batch,SNIPSITE_PLAN=plan.json \
#     scripts/slurm/snipsite-batch.sbatch
#
# Environment:
#   SNIPSITE_BATCH    the snipsite-batch program (default: snipsite-batch on PATH)
#   SNIPSITE_PLAN     the plan file, relative to the project root (default plan.json)
#   SNIPSITE_FLAGS    further flags of the run verb, such as "-workers 8"
#   SNIPSITE_LOGS     a shared folder for each task's output and exit status
#                     (default: snipsite-logs in the working folder)
#   SNIPSITE_PUBLISH  a shell command line run from the project folder after
#                     a task that ended with status 0, with "--site FOLDERING"
#                     appended for each of the task's sites: each task
#                     publishes its own sites, for example
#                     SNIPSITE_PUBLISH='scripts/publish.sh --cache-control
#                     "public, max-age=86400" . gcs'
#
# The working folder is the project folder (sbatch --chdir). The script ends
# with the task's exit status: 0, 1, 2, 3, or 143 when Slurm stopped it.
#SBATCH --job-name=snipsite
#SBATCH --output=snipsite-%A_%a.log
set -uo pipefail

batch="${SNIPSITE_BATCH:-snipsite-batch}"
plan="${SNIPSITE_PLAN:-plan.json}"
logs="${SNIPSITE_LOGS:-snipsite-logs}"
task="${SLURM_ARRAY_TASK_ID:?not a task of a job array}"
tasks="${SLURM_ARRAY_TASK_COUNT:?not a task of a job array}"
mkdir -p "$logs"

# Slurm stops a task with SIGTERM: the program finishes the file it writes
# and ends with 143, which is passed on.
# shellcheck disable=SC2086
"$batch" run -plan "$plan" -task "$task" -tasks "$tasks" ${SNIPSITE_FLAGS:-} \
  >"$logs/task-$task.out" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM
wait "$child"
status=$?
# A trapped signal ends the first wait early; the program's own status follows.
if kill -0 "$child" 2>/dev/null; then
  wait "$child"
  status=$?
fi
cat "$logs/task-$task.out"

if [[ $status == 0 && -n "${SNIPSITE_PUBLISH:-}" ]]; then
  # The task's sites are the folderings of its site lines.
  mapfile -t sites < <(sed -n 's/^\[\(.*\)\] Bucket: .* | Name: .* | Articles: [0-9]*$/\1/p' \
    "$logs/task-$task.out")
  args=()
  for site in "${sites[@]}"; do args+=(--site "$site"); done
  if ((${#args[@]} > 0)); then
    bash -c "$SNIPSITE_PUBLISH"' "$@"' snipsite-publish "${args[@]}" || status=$?
  fi
fi
echo "$status" >"$logs/task-$task.status"
exit "$status"

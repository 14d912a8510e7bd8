#!/usr/bin/env bash
# check-release runs its long steps through `waited`, so that a signal ends
# the run at once; its clean-up must then end the step too, even a part of
# it that has not entered a root yet (that part would escape the clean-up's
# look into the roots and run on). Here the run is signalled while its step
# waits to go on; once the run has ended, nothing of the step may be left.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
scratch=$(mktemp -d)
trap 'pkill -f "$scratch/go" 2>/dev/null; rm -rf "$scratch"' EXIT
began=$scratch/began go=$scratch/go

# A run: check-release's functions, a step that says it began and then
# waits for $go, and a signal trap that ends the run as check-release's
# does, with its clean-up's end_waited_job.
run() {
  # shellcheck source=../../scripts/check-release
  source "$scripts/check-release"
  step() {
    touch "$began"
    bash -c 'while [ ! -e "$1" ]; do sleep 0.05; done' step "$go"
  }
  trap 'end_waited_job; exit 130' TERM
  waited step
}

run &
pid=$!
for _ in $(seq 600); do [ -e "$began" ] && break; sleep 0.05; done
[ -e "$began" ] || { echo "FAIL: the step never began" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid"
status=$?
failures=0
if [ "$status" -ne 130 ]; then
  echo "FAIL: the run ended with status $status, not 130" >&2
  failures=1
fi
if pgrep -f "$go" >/dev/null; then
  echo "FAIL: the step still runs after the run ended" >&2
  failures=1
fi
[ "$failures" -eq 0 ] && echo "PASS: the signalled run ended its step"
exit "$failures"

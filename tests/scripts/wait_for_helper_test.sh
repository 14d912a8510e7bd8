#!/usr/bin/env bash
# wait_for_helper (scripts/common.sh), which the scripts use to wait for an
# X server, a compositor, a bus or a service to come up: it returns as soon
# as the check succeeds, at once when the helper process has ended, and
# when the time is up; and it says which. The helpers here are sleep
# processes this test starts and ends itself.
set -uo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

failures=0
scratch=$(mktemp -d)
helper=
# Helpers are ended with SIGKILL: one ended just after it was forked may
# still be a copy of this shell, which would catch a SIGTERM to run this
# trap and then become the helper all the same.
trap '[ -n "$helper" ] && kill -KILL "$helper" 2>/dev/null; rm -rf "$scratch"' EXIT

# The checks the cases wait on.
tries=0
never() { false; }
on_try() { tries=$((tries + 1)); [ "$tries" -ge "$1" ]; }
# Ends the helper (and reaps it, so that it is gone) and fails.
ends_helper() { kill -KILL "$helper" 2>/dev/null; wait "$helper"; false; }

# A helper that runs until this test ends it, or one that has ended.
start_helper() {
  case $1 in
    running) sleep infinity & helper=$! ;;
    ended) true & helper=$!; wait "$helper" ;;
  esac
}

# name | helper | seconds | check | status | what it says (empty: nothing)
while IFS='|' read -r name kind seconds check status says; do
  read -r name <<<"$name"
  read -r kind <<<"$kind"
  read -r seconds <<<"$seconds"
  read -r status <<<"$status"
  says=${says# }
  tries=0
  start_helper "$kind"
  read -ra command <<<"$check"
  got=0
  wait_for_helper "the test's condition" "$seconds" "$helper" "${command[@]}" \
    2>"$scratch/err" || got=$?
  if [ "$kind" = running ]; then
    kill -KILL "$helper" 2>/dev/null
    wait "$helper" 2>/dev/null
  fi
  helper=
  err=$(cat "$scratch/err")
  if [ "$got" != "$status" ]; then
    echo "FAIL $name: status $got, not $status; it said: $err"
    failures=$((failures + 1))
  elif [ -z "$says" ] && [ -n "$err" ]; then
    echo "FAIL $name: said \"$err\", expected nothing"
    failures=$((failures + 1))
  elif [[ $err != *"$says"* ]]; then
    echo "FAIL $name: said \"$err\", not \"$says\""
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done <<'EOF'
check_succeeds_at_once       | running | 60  | true       | 0 |
check_succeeds_on_third_try  | running | 60  | on_try 3   | 0 |
helper_had_ended             | ended   | 60  | never      | 2 | gave up waiting for the test's condition: its process
helper_ends_while_waiting    | running | 60  | ends_helper | 2 | gave up waiting for the test's condition: its process
helper_ended_after_its_part  | ended   | 60  | on_try 2   | 0 |
time_is_up                   | running | 0   | never      | 1 | gave up waiting for the test's condition: not within 0 s
EOF

[ "$failures" -eq 0 ]

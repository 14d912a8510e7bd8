#!/usr/bin/env bash
# scripts/check-release runs as root, and the first thing it does is clear
# what an earlier run left in its state folder: it stops processes, unmounts
# and deletes there. Each case here lays something hostile in or around
# that folder, or calls the functions that act with a path that is not the
# run's, and shows that nothing outside the run's own folders is touched:
# the run refuses and stops, and the functions refuse. kill, umount and rm
# are recorders here, and findmnt reads a made-up mount table, so nothing
# real is signalled, unmounted or deleted whatever the outcome.
# shellcheck disable=SC2034,SC2317  # read by check-release's functions; run through eval
set -uo pipefail
umask 022
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The case's folder, its state folder, log of what was done and mount table.
# (check-release's globals have other names: sourced, it sets them.)
case_dir='' state='' log='' mounts=''

# -- Set-ups (run in this shell) --

# table MOUNT_POINT...: adds mount points to the case's mount table, written
# as findmnt -r writes them (a space as \x20).
table() { printf '%s\n' "$@" >>"$mounts"; }
# root_only: the set-up needs root (to give a folder to another user).
root_only() {
  [ "$EUID" -eq 0 ] && return 0
  skipped=1
  return 1
}

# -- Actions (run in a subshell with check-release's functions) --

# begin RELEASE...: the run's start, from its arguments up to where the
# run proper would begin.
begin() {
  check_arguments "$@"
  begin_run
  record "the run went on"
}
# guard PATH: each function that signals, unmounts or deletes, given PATH,
# with the case's trixie and cache folders as the run's; each must refuse.
guard() {
  local action
  ZELVORA_STATE_DIR=$state
  ZELVORA_RUN_FOLDERS=("$state/trixie" "$state/cache")
  for action in stop_root_processes unmount_under remove_root; do
    "$action" "$1" && record "$action accepted $1"
  done
  return 0
}
# with_lock_held ACTION...: runs ACTION while this shell holds the lock.
with_lock_held() {
  {
    flock -n 9 || exit 99
    ("$@")
  } 9>>"$state/lock"
}

# use_recorders: from here on in this (sub)shell, kill, umount and rm are
# recorders, and findmnt reads "/" and the case's table. A recorded umount
# that succeeds takes its mount point off the table.
use_recorders() {
  record() { printf '%s\n' "$*" >>"$log"; }
  kill() { record kill "$@"; }
  rm() { record rm "$@"; return "$rm_status"; }
  findmnt() { echo /; cat "$mounts"; }
  mountpoint() { return 1; }
  umount() {
    record umount "$@"
    [ "$umount_status" -eq 0 ] || return "$umount_status"
    local line decoded kept=()
    while IFS= read -r line; do
      printf -v decoded '%b' "$line"
      [ "$decoded" = "${!#}" ] || kept+=("$line")
    done <"$mounts"
    printf '%s\n' "${kept[@]}" >"$mounts"
  }
}

# in_run_folders PATH: PATH is the case's trixie or cache folder or within.
in_run_folders() {
  case $1 in
    "$state/trixie" | "$state/trixie/"* | "$state/cache" | "$state/cache/"*) ;;
    *) return 1 ;;
  esac
}

# check NAME STATUS SAYS RECORDED: the case's outcome against the row.
check() {
  local name=$1 status=$2 says=$3 recorded=$4 got err line word problem=
  got=$(cat "$case_dir/status")
  err=$(cat "$case_dir/err")
  if [ "$got" != "$status" ]; then
    problem="status $got, not $status"
  elif [[ $err != *"$says"* ]]; then
    problem="it did not say \"$says\""
  elif [ "$recorded" = nothing ] && [ -s "$log" ]; then
    problem="it acted"
  elif [ "$recorded" != nothing ] && ! grep -qxF "${recorded//@/$state}" "$log"; then
    problem="no \"${recorded//@/$state}\" among what it did"
  fi
  while [ -z "$problem" ] && IFS= read -r line; do
    [[ $line == kill* ]] && problem="it signalled: $line"
    read -ra words <<<"$line"
    for word in "${words[@]}"; do
      [[ $word == /* ]] && ! in_run_folders "$word" &&
        problem="it acted outside the run's folders: $line"
    done
  done <"$log"
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"
    echo "  what it said: $err"
    echo "  what it did: $(cat "$log")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# name | set-up | action | status | what it says | what it did (@: the state
# folder; "nothing": it neither signalled, unmounted nor deleted anything)
while IFS='|' read -r name setup action status says recorded; do
  read -r name <<<"$name"
  read -r status <<<"$status"
  read -r says <<<"$says"
  read -r recorded <<<"$recorded"
  case_dir=$scratch/$name
  mkdir "$case_dir"
  state=$case_dir/state log=$case_dir/log mounts=$case_dir/mounts
  umount_status=0 rm_status=0 skipped=
  touch "$log" "$mounts"
  eval "$setup"
  if [ -n "$skipped" ]; then
    echo "skip $name: its set-up needs root"
    continue
  fi
  (
    export ZELVORA_CHECK_DIR=$state
    ours="$case_dir|$state|$log|$mounts"
    source "$scripts/check-release"
    if [ "$case_dir|$state|$log|$mounts" != "$ours" ]; then
      echo "check-release set this test's own variables" >&2
      exit 97
    fi
    use_recorders
    eval "$action"
  ) >"$case_dir/out" 2>"$case_dir/err"
  echo $? >"$case_dir/status"
  check "$name" "$status" "$says" "$recorded"
done <<'EOF'
linked_build_root | mkdir -p "$state/trixie"; ln -s / "$state/trixie/build-root" | begin trixie | 1 | is a symbolic link | nothing
release_folder_linked_to_dev | mkdir -p "$state"; ln -s /dev "$state/bookworm" | begin bookworm | 1 | is a symbolic link | nothing
release_folder_linked_elsewhere | mkdir -p "$case_dir/other/build-root" "$state"; ln -s "$case_dir/other" "$state/trixie" | begin trixie | 1 | is a symbolic link | nothing
state_folder_linked | mkdir -p "$case_dir/other/trixie/build-root"; ln -s "$case_dir/other" "$state" | begin trixie | 1 | is a symbolic link | nothing
parent_linked | mkdir -p "$case_dir/other/state/trixie/build-root"; ln -s "$case_dir/other" "$case_dir/parent"; state=$case_dir/parent/state | begin trixie | 1 | is a symbolic link | nothing
release_folder_of_another_user | root_only && mkdir -p "$state/trixie/build-root" && chown nobody "$state/trixie" | begin trixie | 1 | belongs to nobody | nothing
parent_of_another_user | root_only && mkdir -p "$case_dir/parent/state/trixie/build-root" && chown nobody "$case_dir/parent"; state=$case_dir/parent/state | begin trixie | 1 | belongs to nobody | nothing
sticky_parent_of_another_user | root_only && mkdir -p "$case_dir/parent/state/trixie/build-root" && chown nobody "$case_dir/parent" && chmod 1777 "$case_dir/parent"; state=$case_dir/parent/state | begin trixie | 1 | belongs to nobody | nothing
parent_writable_by_all | mkdir -p "$case_dir/parent/state/trixie/build-root"; chmod 777 "$case_dir/parent"; state=$case_dir/parent/state | begin trixie | 1 | others may write in | nothing
release_folder_writable_by_group | mkdir -p "$state/trixie/build-root"; chmod 775 "$state/trixie" | begin trixie | 1 | others may write in | nothing
sticky_release_folder | mkdir -p "$state/trixie/build-root"; chmod 1777 "$state/trixie" | begin trixie | 1 | others may write in | nothing
linked_lock | mkdir -p "$state/trixie/build-root"; touch "$case_dir/other"; ln -s "$case_dir/other" "$state/lock" | begin trixie | 1 | is a symbolic link | nothing
backslash_in_state_folder | state=$case_dir/st\\ate | begin trixie | 2 | must be an absolute path | nothing
space_in_state_folder | state="$case_dir/st ate" | begin trixie | 2 | must be an absolute path | nothing
relative_state_folder | state=state | begin trixie | 2 | must be an absolute path | nothing
second_run | mkdir -p "$state/trixie/build-root"; table "$state/trixie/build-root/proc" | with_lock_held begin trixie | 1 | another run | nothing
extra_argument | mkdir -p "$state/bookworm/build-root" | begin bookworm extra | 2 | usage: | nothing
no_argument |  | begin | 2 | usage: | nothing
unknown_release |  | begin sid | 2 | usage: | nothing
leftover_root_cleared | mkdir -p "$state/trixie/build-root"; table "$state/trixie/build-root/proc" | begin trixie | 0 |  | rm -rf --one-file-system -- @/trixie/build-root
leftover_root_stays_mounted | mkdir -p "$state/trixie/build-root"; table "$state/trixie/build-root/proc"; umount_status=32 | begin trixie | 1 | could not be cleared | umount -- @/trixie/build-root/proc
leftover_root_not_removed | mkdir -p "$state/trixie/build-root"; rm_status=1 | begin trixie | 1 | could not be cleared | rm -rf --one-file-system -- @/trixie/build-root
mount_with_a_space_in_its_name | mkdir -p "$state/trixie/build-root"; table "$state/trixie/build-root/a\\x20b"; umount_status=32 | begin trixie | 1 | not removing | umount -- @/trixie/build-root/a b
empty_path | mkdir -p "$state/trixie" | guard "" | 0 | refusing an empty path | nothing
slash | mkdir -p "$state/trixie" | guard / | 0 | refusing / itself | nothing
path_outside_the_run | mkdir -p "$state/trixie" "$case_dir/elsewhere" | guard "$case_dir/elsewhere" | 0 | not within this run's folders | nothing
other_release_folder | mkdir -p "$state/trixie" "$state/bookworm/build-root" | guard "$state/bookworm/build-root" | 0 | not within this run's folders | nothing
dot_dot_out_of_the_run | mkdir -p "$state/trixie" "$case_dir/elsewhere" | guard "$state/trixie/../../elsewhere" | 0 | not a plain absolute path | nothing
linked_root_given | mkdir -p "$state/trixie"; ln -s / "$state/trixie/build-root" | guard "$state/trixie/build-root" | 0 | is a symbolic link | nothing
EOF

[ "$failures" -eq 0 ]

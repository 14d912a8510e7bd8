# Throwaway Debian roots for scripts/check-release: made with debootstrap
# (minbase), the fresh root kept as a tarball so that later runs start from
# it without downloading it again; the few mounts a root needs, each one
# recorded so that unmount_all takes them all down again; and removal that
# never reaches through a mount. Sourced, not run; needs root.
#
# Whatever signals, unmounts or deletes acts only within this run's own
# folders (see run_path), where no one but root can lay a link or a folder
# in its way.

ZELVORA_MIRROR=${ZELVORA_MIRROR:-http://deb.debian.org/debian}
ZELVORA_SECURITY_MIRROR=${ZELVORA_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# Every mount point this shell mounted, in order.
ZELVORA_MOUNTED=()
# What mounts_under found last.
ZELVORA_FOUND_MOUNTS=()

# The state folder that holds the run's folders (check-release makes it),
# and the folders within it that this run works in: its release's folder
# and the tarball cache. Nothing outside those is signalled, unmounted or
# deleted.
ZELVORA_STATE_DIR=
ZELVORA_RUN_FOLDERS=()

# refuse WHAT...: says on stderr what is refused, and fails.
refuse() {
  echo "refusing $*" >&2
  return 1
}

# plain_path PATH: PATH is absolute, not / itself, and made of names of
# letters, digits and . _ + - (no . or .. among them) between single
# slashes. So it names one folder only, however it is read, and the mount
# table spells it the same way (it escapes a space or a backslash).
plain_path() {
  [[ $1 =~ ^(/[A-Za-z0-9._+-]+)+$ ]] || return 1
  case "$1/" in
    */./* | */../*) return 1 ;;
  esac
}

# trusted_path PATH: no one but root can change what PATH leads to: no part
# of it is a symbolic link, and each part that exists belongs to root (or
# to whoever runs this, which for check-release is root) and may be written
# by no one else. One exception: a folder above the state folder may be
# writable by all when it is root's and sticky, as /tmp and /var/tmp are:
# others may add names there, but not remove or rename ours. The walk ends
# at the first part that does not exist yet. Says why when it fails.
trusted_path() {
  local path=$1 prefix=/ rest=${1#/} owner mode
  while :; do
    [ -L "$prefix" ] && { refuse "$path: $prefix is a symbolic link"; return; }
    [ -e "$prefix" ] || return 0
    owner=$(stat -c %u -- "$prefix") && mode=$(stat -c %a -- "$prefix") ||
      return 1
    if [ "$owner" -ne 0 ] && [ "$owner" -ne "$EUID" ]; then
      refuse "$path: $prefix belongs to $(stat -c %U -- "$prefix")"
      return
    fi
    if ((8#$mode & 8#022)) &&
       ! { [ "$owner" -eq 0 ] && ((8#$mode & 8#1000)) &&
           [[ $ZELVORA_STATE_DIR == "${prefix%/}"/* ]]; }; then
      refuse "$path: others may write in $prefix"
      return
    fi
    [ -n "$rest" ] || return 0
    prefix=${prefix%/}/${rest%%/*}
    case $rest in
      */*) rest=${rest#*/} ;;
      *) rest= ;;
    esac
  done
}

# run_path PATH: PATH is one of this run's folders or lies within one, is a
# plain path, and trusted_path accepts it. Whatever signals, unmounts or
# deletes asks this first.
run_path() {
  local path=$1 folder
  [ -n "$path" ] || { refuse "an empty path"; return; }
  [ "$path" != / ] || { refuse "/ itself"; return; }
  plain_path "$path" || { refuse "$path: not a plain absolute path"; return; }
  if plain_path "$ZELVORA_STATE_DIR"; then
    for folder in "${ZELVORA_RUN_FOLDERS[@]}"; do
      plain_path "$folder" || continue
      [[ $folder == "$ZELVORA_STATE_DIR"/* ]] || continue
      if [ "$path" = "$folder" ] || [[ $path == "$folder"/* ]]; then
        trusted_path "$path"
        return
      fi
    done
  fi
  refuse "$path: not within this run's folders (${ZELVORA_RUN_FOLDERS[*]})"
}

# mount_point_ok PATH: PATH may be mounted on or unmounted: it is no link,
# and run_path accepts the folder it is in. (A mount point itself may be
# writable by all, as a root's /dev/shm is.)
mount_point_ok() {
  [ ! -L "$1" ] || { refuse "$1: a symbolic link"; return; }
  run_path "${1%/*}"
}

# make_trusted_folder PATH: makes the folder PATH (mode 755) where it is
# missing, a part at a time, each part checked with trusted_path before it
# is used.
make_trusted_folder() {
  local path=$1 prefix='' name names
  plain_path "$path" || { refuse "$path: not a plain absolute path"; return; }
  IFS=/ read -ra names <<<"${path#/}"
  for name in "${names[@]}"; do
    prefix+=/$name
    trusted_path "$prefix" || return 1
    [ -d "$prefix" ] || mkdir -m 755 -- "$prefix" || return 1
  done
  trusted_path "$path"
}

# fresh_root RELEASE ROOT CACHE_DIR LOG: makes ROOT a fresh minbase root of
# RELEASE, from CACHE_DIR/RELEASE-minbase.tar, which it first makes with
# debootstrap when it is not there. Adds the release's updates and security
# suites, the host's name servers, and a policy that starts no services.
fresh_root() {
  local release=$1 root=$2 cache=$3 log=$4
  local tarball="$cache/$release-minbase.tar"
  run_path "$root" || return 1
  if [ ! -s "$tarball" ]; then
    make_minbase_tarball "$release" "$tarball" "$log" || return 1
  fi
  mkdir -p "$root" || return 1
  tar -C "$root" --numeric-owner -xpf "$tarball" || return 1
  {
    echo "deb $ZELVORA_MIRROR $release main"
    echo "deb $ZELVORA_MIRROR $release-updates main"
    echo "deb $ZELVORA_SECURITY_MIRROR $release-security main"
  } >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(hostname)" >"$root/etc/hosts"
  # What a booted system's tmpfiles make: the X servers' socket folder.
  install -d -m 1777 "$root/tmp/.X11-unix"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  # A throwaway root need not survive a crash: dpkg skips its syncs.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/throwaway-root"
  chmod 755 "$root/usr/sbin/policy-rc.d"
}

# make_minbase_tarball RELEASE TARBALL LOG: debootstraps RELEASE (minbase)
# into a scratch folder beside TARBALL and packs it.
make_minbase_tarball() {
  local release=$1 tarball=$2 log=$3
  local staging="$tarball.staging"
  mkdir -p "$(dirname "$tarball")"
  remove_root "$staging" || return 1
  echo "debootstrap --variant=minbase $release (once; kept in $tarball)"
  if ! debootstrap --variant=minbase "$release" "$staging" "$ZELVORA_MIRROR" \
       >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "debootstrap $release failed (log: $log)" >&2
    unmount_under "$staging"
    return 1
  fi
  # debootstrap unmounts what it mounted; make sure before packing.
  unmount_under "$staging" || return 1
  tar -C "$staging" --numeric-owner --one-file-system -cpf "$tarball.part" . &&
    mv "$tarball.part" "$tarball" && remove_root "$staging"
}

# mount_in ROOT TYPE DIR [OPTIONS]: mounts a fresh file system of TYPE on
# ROOT/DIR and records it.
mount_in() {
  local root=$1 type=$2 dir=$3 options=${4:-defaults}
  run_path "$root" && mkdir -p "$root/$dir" && mount_point_ok "$root/$dir" ||
    return 1
  mount -t "$type" -o "$options" "$type" "$root/$dir" || return 1
  ZELVORA_MOUNTED+=("$root/$dir")
}

# mount_basics ROOT: what programs in ROOT need: /proc (the sanitizers, Qt
# and apt read it), a private instance of /dev/pts (apt logs what dpkg says
# through a pseudo-terminal; the root's /dev/ptmx opens the instance beside
# it) and a private /dev/shm.
mount_basics() {
  mount_in "$1" proc proc nosuid,nodev,noexec &&
    mount_in "$1" devpts dev/pts newinstance,ptmxmode=0666,mode=0620,gid=5 &&
    mount_in "$1" tmpfs dev/shm nosuid,nodev,mode=1777
}

# stop_root_processes ROOT: ends every process whose root folder is ROOT,
# which only this script starts there (a server left behind, say).
stop_root_processes() {
  local root=$1 pid found
  run_path "$root" || return 1
  [ -d "$root" ] || return 0
  # run_path let no link through; this guards once more against matching
  # every process on the machine.
  root=$(realpath -e -- "$root") || return 1
  [ "$root" != / ] || { refuse "$1: it is /"; return; }
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    found=
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] || continue
      found=1
      kill "${pid#/proc/}" 2>/dev/null
    done
    [ -z "$found" ] && return 0
    sleep 1
  done
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] &&
      kill -9 "${pid#/proc/}" 2>/dev/null
  done
  return 0
}

# unmount_all: unmounts every recorded mount, the last one first.
unmount_all() {
  local i target status=0
  for ((i = ${#ZELVORA_MOUNTED[@]} - 1; i >= 0; i--)); do
    target=${ZELVORA_MOUNTED[i]}
    mount_point_ok "$target" || { status=1; continue; }
    if mountpoint -q -- "$target"; then
      umount -- "$target" || status=1
    fi
  done
  ZELVORA_MOUNTED=()
  return $status
}

# mounts_under DIR: sets ZELVORA_FOUND_MOUNTS to the mount points at or
# below DIR, the deepest first; fails when it cannot read the mount table.
# findmnt writes a space, a backslash or another unusual character of a
# name as \xHH; that is decoded, so that such a name is neither missed nor
# taken for another.
mounts_under() {
  local dir=$1 table target
  ZELVORA_FOUND_MOUNTS=()
  table=$(findmnt -rn -o TARGET) ||
    { echo "cannot read the mount table" >&2; return 1; }
  while IFS= read -r target; do
    printf -v target '%b' "$target"
    if [ "$target" = "$dir" ] || [[ $target == "$dir"/* ]]; then
      ZELVORA_FOUND_MOUNTS+=("$target")
    fi
  done <<<"$table"
  [ ${#ZELVORA_FOUND_MOUNTS[@]} -gt 0 ] || return 0
  mapfile -d '' -t ZELVORA_FOUND_MOUNTS < <(
    printf '%s\0' "${ZELVORA_FOUND_MOUNTS[@]}" | LC_ALL=C sort -rz)
}

# unmount_under DIR: unmounts whatever is mounted at or below DIR (what an
# interrupted debootstrap left, say), the deepest first.
unmount_under() {
  local dir=$1 target status=0
  run_path "$dir" && mounts_under "$dir" || return 1
  for target in "${ZELVORA_FOUND_MOUNTS[@]}"; do
    if mount_point_ok "$target"; then
      umount -- "$target" || status=1
    else
      status=1
    fi
  done
  return $status
}

# remove_root ROOT: deletes ROOT unless something is still mounted in it,
# and never crosses into another file system while deleting.
remove_root() {
  local root=$1
  run_path "$root" || return 1
  [ -e "$root" ] || return 0
  mounts_under "$root" || return 1
  if [ ${#ZELVORA_FOUND_MOUNTS[@]} -gt 0 ]; then
    echo "not removing $root: something is mounted in it:" >&2
    printf '%s\n' "${ZELVORA_FOUND_MOUNTS[@]}" >&2
    return 1
  fi
  rm -rf --one-file-system -- "$root"
}

# in_root ROOT USER [NAME=VALUE...] COMMAND...: runs COMMAND in ROOT as USER
# with a plain environment, plus the NAME=VALUE words before COMMAND.
in_root() {
  local root=$1 user=$2 home
  shift 2
  home=$(awk -F: -v u="$user" '$1 == u { print $6 }' "$root/etc/passwd")
  chroot --userspec="$user" "$root" \
    env -i HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin "$@"
}

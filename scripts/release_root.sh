# Throwaway Debian roots for scripts/check-release: made with debootstrap
# (minbase), the fresh root kept as a tarball so that later runs start from
# it without downloading it again; the few mounts a root needs, each one
# recorded so that unmount_all takes them all down again; and removal that
# never reaches through a mount. Sourced, not run; needs root.

ZELVORA_MIRROR=${ZELVORA_MIRROR:-http://deb.debian.org/debian}
ZELVORA_SECURITY_MIRROR=${ZELVORA_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# Every mount point this shell mounted, in order.
ZELVORA_MOUNTED=()

# fresh_root RELEASE ROOT CACHE_DIR LOG: makes ROOT a fresh minbase root of
# RELEASE, from CACHE_DIR/RELEASE-minbase.tar, which it first makes with
# debootstrap when it is not there. Adds the release's updates and security
# suites, the host's name servers, and a policy that starts no services.
fresh_root() {
  local release=$1 root=$2 cache=$3 log=$4
  local tarball="$cache/$release-minbase.tar"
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
  mkdir -p "$root/$dir" || return 1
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
  local root pid found
  root=$(realpath "$1" 2>/dev/null) || return 0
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
  local i status=0
  for ((i = ${#ZELVORA_MOUNTED[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "${ZELVORA_MOUNTED[i]}"; then
      umount "${ZELVORA_MOUNTED[i]}" || status=1
    fi
  done
  ZELVORA_MOUNTED=()
  return $status
}

# unmount_under DIR: unmounts whatever is mounted at or below DIR (what an
# interrupted debootstrap left, say), the deepest first.
unmount_under() {
  local dir target status=0
  dir=$(realpath -m "$1")
  while read -r target; do
    umount "$target" || status=1
  done < <(findmnt -rn -o TARGET | awk -v d="$dir" \
             'index($0, d "/") == 1 || $0 == d' | sort -r)
  return $status
}

# remove_root ROOT: deletes ROOT unless something is still mounted in it,
# and never crosses into another file system while deleting.
remove_root() {
  local root=$1 dir
  [ -e "$root" ] || return 0
  dir=$(realpath -m "$root")
  if findmnt -rn -o TARGET | awk -v d="$dir" \
       'index($0, d "/") == 1 || $0 == d { found = 1 } END { exit !found }'; then
    echo "not removing $root: something is mounted in it:" >&2
    findmnt -rn -o TARGET | grep -F "$dir" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# in_root ROOT USER COMMAND...: runs COMMAND in ROOT as USER with a plain
# environment (plus any NAME=VALUE words in ZELVORA_ROOT_ENV).
in_root() {
  local root=$1 user=$2 home
  shift 2
  home=$(awk -F: -v u="$user" '$1 == u { print $6 }' "$root/etc/passwd")
  chroot --userspec="$user" "$root" \
    env -i HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
    ${ZELVORA_ROOT_ENV:-} "$@"
}

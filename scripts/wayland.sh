# A private Wayland session for the tests that run the program on Wayland:
# weston with its headless back-end (a screen in memory, no input devices)
# on a socket in a runtime folder of its own, and a private D-Bus session
# bus, through which the tests reach the program's accessibility tree (the
# accessibility bus is started on it when first asked for). Sourced, not
# run. start_wayland sets XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, ZELVORA_CLOSE_WINDOWS_FIFO and
# ZELVORA_WINDOWS_REPORT; stop_wayland ends both and removes the folder.
# The whole-program tests on Wayland start one each through
# tests/support/wayland_session.h, which runs these functions.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ZELVORA_WESTON_PID=
ZELVORA_BUS_PID=
ZELVORA_WAYLAND_FOLDER=

# How long each helper may take to come up. Generous: a loaded machine may
# take many seconds.
ZELVORA_WAYLAND_LIMIT=${ZELVORA_WAYLAND_LIMIT:-60}

# start_wayland [WIDTHxHEIGHT [CLOSE_MODULE]]: starts weston and the bus and
# waits until both accept connections. With CLOSE_MODULE (the build's
# tests/support/weston_close_module.c) weston loads it: a byte written to
# the FIFO ZELVORA_CLOSE_WINDOWS_FIFO closes every window, or makes another
# request of it, such as a report of the windows into the file
# ZELVORA_WINDOWS_REPORT; otherwise both variables are empty. On failure
# says why, with the helper's own output, and leaves nothing behind.
start_wayland() {
  local size=${1:-1280x1024} module=${2:-} folder address=
  local modules=()
  folder=$(mktemp -d "${TMPDIR:-/tmp}/zelvora-wayland-XXXXXX") || return 1
  chmod 700 "$folder"
  ZELVORA_WAYLAND_FOLDER=$folder
  ZELVORA_CLOSE_WINDOWS_FIFO= ZELVORA_WINDOWS_REPORT=
  if [ -n "$module" ]; then
    ZELVORA_CLOSE_WINDOWS_FIFO=$folder/close-windows
    ZELVORA_WINDOWS_REPORT=$folder/windows-report
    mkfifo -m 600 "$ZELVORA_CLOSE_WINDOWS_FIFO" || { stop_wayland; return 1; }
    modules=(--modules="$module")
  fi
  # No idle time: the shell would lock the screen after five idle minutes.
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$folder" \
    ZELVORA_CLOSE_WINDOWS_FIFO="$ZELVORA_CLOSE_WINDOWS_FIFO" \
    ZELVORA_WINDOWS_REPORT="$ZELVORA_WINDOWS_REPORT" \
    weston --backend=headless-backend.so --socket=wayland-zelvora \
    --width="${size%x*}" --height="${size#*x}" --idle-time=0 "${modules[@]}" \
    </dev/null >"$folder/weston.log" 2>&1 &
  ZELVORA_WESTON_PID=$!
  # weston opens its socket before it has checked all of its options, and
  # may still end after it exists; it launches its shell's client only from
  # its running loop, so that line in its log says it is up to stay.
  # Clients that connect then are served with its shell loaded.
  wait_for_helper "weston's socket and shell" "$ZELVORA_WAYLAND_LIMIT" \
    "$ZELVORA_WESTON_PID" weston_ready "$folder" ||
    { give_up_on_wayland_helper weston "$folder/weston.log"; return 1; }
  env -u DISPLAY XDG_RUNTIME_DIR="$folder" dbus-daemon --session --nofork \
    --address="unix:path=$folder/bus" --print-address=3 \
    3>"$folder/bus-address" </dev/null >"$folder/dbus.log" 2>&1 &
  ZELVORA_BUS_PID=$!
  # The daemon prints its address once it accepts connections.
  wait_for_helper "dbus-daemon's bus address" "$ZELVORA_WAYLAND_LIMIT" \
    "$ZELVORA_BUS_PID" test -s "$folder/bus-address" ||
    { give_up_on_wayland_helper dbus-daemon "$folder/dbus.log"; return 1; }
  address=$(head -n 1 "$folder/bus-address")
  export XDG_RUNTIME_DIR=$folder WAYLAND_DISPLAY=wayland-zelvora
  export DBUS_SESSION_BUS_ADDRESS=$address
  export ZELVORA_CLOSE_WINDOWS_FIFO ZELVORA_WINDOWS_REPORT
}

# weston_ready FOLDER: weston has started its shell and its socket is there
# (its log appears a moment after the start, once the forked shell opens it).
weston_ready() {
  grep -qs "weston-desktop-shell'" "$1/weston.log" &&
    test -S "$1/wayland-zelvora"
}

# give_up_on_wayland_helper NAME LOG: shows the output of the helper NAME
# from LOG (wait_for_helper has said what it waited for), and stops
# everything.
give_up_on_wayland_helper() {
  echo "$1's output:" >&2
  cat "$2" >&2
  stop_wayland
}

stop_wayland() {
  [ -n "$ZELVORA_BUS_PID" ] && kill "$ZELVORA_BUS_PID" 2>/dev/null
  [ -n "$ZELVORA_WESTON_PID" ] && kill "$ZELVORA_WESTON_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "$ZELVORA_WAYLAND_FOLDER" ] && rm -rf "$ZELVORA_WAYLAND_FOLDER"
  ZELVORA_BUS_PID='' ZELVORA_WESTON_PID='' ZELVORA_WAYLAND_FOLDER=''
  ZELVORA_CLOSE_WINDOWS_FIFO='' ZELVORA_WINDOWS_REPORT=''
}

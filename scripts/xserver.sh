# A private X server for the window tests: Xvfb on a display number it picks
# itself, with openbox as its window manager, so that frames and captions are
# real. Sourced, not run. start_xserver sets DISPLAY; stop_xserver ends both.
# scripts/test starts one for the whole run; the whole-program tests start
# one each through tests/support/x_server.h, which runs these functions.
#
# Xvfb picks the number (-displayfd) rather than this script, so that two
# runs starting at the same moment, by other people on the same machine too,
# never share one server.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ZELVORA_XVFB_PID=
ZELVORA_WM_PID=
ZELVORA_XSERVER_LOGS=

# How long each helper may take to come up. Generous: on a machine under
# load 8 one has been seen to need 26 seconds.
ZELVORA_XSERVER_LIMIT=${ZELVORA_XSERVER_LIMIT:-60}

# start_xserver [WIDTHxHEIGHT]: starts both and waits until the window manager
# manages windows. On failure says why, with the helpers' own error output.
#
# A server can come up unreachable: when another server on the same number
# is just ending, its clean-up may remove the new one's socket, and the
# window manager then ends at once. So a start whose helper ended is tried
# again with a new server, twice; one that ran out of time is not, so that
# the whole start stays within about twice ZELVORA_XSERVER_LIMIT. The
# reasons are told only when the start fails.
start_xserver() {
  local errors status
  errors=$(mktemp)
  for _ in 1 2 3; do
    start_xserver_once "$@" 2>>"$errors"
    status=$?
    [ $status -eq 2 ] || break
  done
  [ $status -eq 0 ] || cat "$errors" >&2
  rm -f "$errors"
  [ $status -eq 0 ]
}

# One try of start_xserver: 0 when up, 2 when a helper ended, 1 when a
# helper took too long.
start_xserver_once() {
  local size=${1:-1280x1024} logs
  logs=$(mktemp -d)
  ZELVORA_XSERVER_LOGS=$logs
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp \
    3>"$logs/display" >"$logs/xvfb.log" 2>&1 &
  ZELVORA_XVFB_PID=$!
  # Xvfb writes its display number once it accepts connections.
  wait_for_helper "Xvfb's display number" "$ZELVORA_XSERVER_LIMIT" \
    "$ZELVORA_XVFB_PID" test -s "$logs/display" ||
    { give_up_on_helper $? Xvfb "$logs/xvfb.log"; return; }
  DISPLAY=":$(head -n 1 "$logs/display")"
  export DISPLAY
  openbox >"$logs/openbox.log" 2>&1 &
  ZELVORA_WM_PID=$!
  # Wait until the window manager manages windows: it announces itself
  # (_NET_SUPPORTING_WM_CHECK) a moment before it publishes its client list,
  # and a window mapped in between may never be shown.
  wait_for_helper "openbox to manage windows on $DISPLAY" \
    "$ZELVORA_XSERVER_LIMIT" "$ZELVORA_WM_PID" window_manager_ready ||
    { give_up_on_helper $? openbox "$logs/openbox.log"; return; }
}

window_manager_ready() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'WINDOW)'
}

# give_up_on_helper STATUS NAME LOG: after wait_for_helper failed with
# STATUS, shows the output of the helper NAME from LOG, stops both helpers
# and returns STATUS.
give_up_on_helper() {
  echo "$2's output:" >&2
  cat "$3" >&2
  stop_xserver
  return "$1"
}

stop_xserver() {
  [ -n "$ZELVORA_WM_PID" ] && kill "$ZELVORA_WM_PID" 2>/dev/null
  [ -n "$ZELVORA_XVFB_PID" ] && kill "$ZELVORA_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "$ZELVORA_XSERVER_LOGS" ] && rm -rf "$ZELVORA_XSERVER_LOGS"
  ZELVORA_WM_PID='' ZELVORA_XVFB_PID='' ZELVORA_XSERVER_LOGS=''
}

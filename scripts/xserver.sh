# A private X server for the window tests: Xvfb on a free display number with
# openbox as its window manager, so that frames and captions are real.
# Sourced, not run. start_xserver sets DISPLAY; stop_xserver ends both.

ZELVORA_XVFB_PID=
ZELVORA_WM_PID=

start_xserver() {
  local size=${1:-1280x1024} n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    ZELVORA_XVFB_PID=$!
    local i
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$ZELVORA_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      openbox >/dev/null 2>&1 &
      ZELVORA_WM_PID=$!
      # Wait until the window manager manages windows: it announces itself
      # (_NET_SUPPORTING_WM_CHECK) a moment before it publishes its client
      # list, and a window mapped in between may never be shown.
      for i in $(seq 100); do
        xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'WINDOW)' && break
        sleep 0.1
      done
      return 0
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

stop_xserver() {
  [ -n "$ZELVORA_WM_PID" ] && kill "$ZELVORA_WM_PID" 2>/dev/null
  [ -n "$ZELVORA_XVFB_PID" ] && kill "$ZELVORA_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  ZELVORA_WM_PID= ZELVORA_XVFB_PID=
}

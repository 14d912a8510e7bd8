// A private Wayland session for a test: weston with its headless back-end
// (a screen in memory, no input devices) on a socket in a runtime folder of
// its own, with a module of ours that acts on its windows when asked and
// reports what the compositor knows of them, and a
// private D-Bus session bus for the accessibility tree through which the
// test reaches the program's window. scripts/wayland.sh starts and stops
// it, the one place that knows how.
#ifndef ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_
#define ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/held_script.h"

namespace zelvora::test_support {

class PrivateWaylandSession {
 public:
  // Starts weston with a screen of `size` ("WIDTHxHEIGHT") and the bus, and
  // waits until both accept connections, as long as the script allows.
  // Once ready(), XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
  // DBUS_SESSION_BUS_ADDRESS name them for this process and what it
  // starts; otherwise error() says why, with weston's or the bus's own
  // output.
  explicit PrivateWaylandSession(const std::string& size);
  // Stops both, removes the runtime folder and gives the variables back
  // their former values.
  ~PrivateWaylandSession() = default;
  PrivateWaylandSession(const PrivateWaylandSession&) = delete;
  PrivateWaylandSession& operator=(const PrivateWaylandSession&) = delete;

  bool ready() const { return session_.ready(); }
  const std::string& error() const { return session_.error(); }

  // Whether the requests below can work: the weston module they need was
  // built (it needs weston's headers, which scripts/test installs).
  static bool can_close_windows();
  // Asks every window on the compositor to close, through the same event
  // that a compositor's close button sends; the headless back-end has no
  // input device to press one with. False when it could not ask.
  bool close_windows() const;
  // Disconnects the client of a window, as a compositor does with a client
  // it gives up on: its windows go without a close.
  bool disconnect_a_client() const;

  // What the compositor knows of a window.
  struct Toplevel {
    std::string title;
    // The smallest and largest sizes its client asked for; 0: no limit.
    int min_width = 0, min_height = 0;
    int max_width = 0, max_height = 0;
    bool maximized = false;
    int width = 0, height = 0;  // its window geometry, frame included
  };
  // Every window the compositor shows, as it knows them now; nothing when
  // no report came within `limit`.
  std::optional<std::vector<Toplevel>> toplevels(
      std::chrono::milliseconds limit) const;

 private:
  // Writes `request`, one byte, into the module's FIFO.
  bool request(char request) const;

  HeldScript session_;
};

// The programs PrivateWaylandSession needs.
inline constexpr const char* kWaylandSessionPrograms[] = {"weston",
                                                          "dbus-daemon"};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_

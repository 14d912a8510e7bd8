// A private Wayland session for a test: weston with its headless back-end
// (a screen in memory, no input devices) on a socket in a runtime folder of
// its own, with a module of ours that closes its windows when asked, and a
// private D-Bus session bus for the accessibility tree through which the
// test reaches the program's window. scripts/wayland.sh starts and stops
// it, the one place that knows how.
#ifndef ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_
#define ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_

#include <string>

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

  // Whether close_windows() can work: the weston module it needs was built
  // (it needs weston's headers, which scripts/test installs).
  static bool can_close_windows();
  // Asks every window on the compositor to close, through the same event
  // that a compositor's close button sends; the headless back-end has no
  // input device to press one with. False when it could not ask.
  bool close_windows() const;

 private:
  HeldScript session_;
};

// The programs PrivateWaylandSession needs.
inline constexpr const char* kWaylandSessionPrograms[] = {"weston",
                                                          "dbus-daemon"};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_WAYLAND_SESSION_H_

// The accessibility tree that programs expose over D-Bus (AT-SPI), read and
// acted on as assistive technology does: which windows and controls a
// program has, where each stands in its window, their texts and their
// actions. It reaches a window that no input device can, as on a Wayland
// compositor without one, and asks the program itself rather than the
// display server.
#ifndef ZELVORA_TESTS_SUPPORT_ACCESSIBLE_TREE_H_
#define ZELVORA_TESTS_SUPPORT_ACCESSIBLE_TREE_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/window_view.h"

namespace zelvora::test_support {

// One node of the tree: a program's application, window or control.
struct Accessible {
  std::string bus_name;  // the program's connection to the bus
  std::string path;      // the node's object path there
};

class AccessibilityBus {
 public:
  // Connects to the accessibility bus of the session bus that
  // DBUS_SESSION_BUS_ADDRESS names; asking the session bus for it starts
  // it. connected() tells whether it could, error() why not.
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  bool connected() const { return connected_; }
  const std::string& error() const { return error_; }

  // The application node of the process `pid`; nothing until it has
  // joined the tree.
  std::optional<Accessible> application(pid_t pid) const;

  // What the calls below give when the node or the call fails: an empty
  // list or string, nothing, or false.

  // The node's children, in order.
  std::vector<Accessible> children(const Accessible& node) const;
  // Its role's name ("push button", "text", ...).
  std::string role(const Accessible& node) const;
  // Its rectangle relative to its window's client area; a window's own
  // gives the client area's size.
  std::optional<ScreenBox> extents(const Accessible& node) const;
  // Its whole text, UTF-8.
  std::optional<std::string> text(const Accessible& node) const;
  // Replaces its whole text with `text` (UTF-8).
  bool set_text(const Accessible& node, const std::string& text) const;
  // Runs its action named `action` ("Press" for a button).
  bool act(const Accessible& node, const std::string& action) const;

 private:
  std::string connection_name_;
  bool connected_ = false;
  std::string error_;
};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_ACCESSIBLE_TREE_H_

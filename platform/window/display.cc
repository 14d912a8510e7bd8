/*
 * Decides the window platform list and checks for a display, reading QT_QPA_PLATFORM,
 * WAYLAND_DISPLAY and DISPLAY through variable, which treats an unset variable and an empty one
 * alike. window_platforms and display_problem test these variables in the same order,
 * QT_QPA_PLATFORM first, then WAYLAND_DISPLAY, then DISPLAY, so the problem reported matches the
 * list the toolkit receives. Only an X display is actually tried: x_display_problem connects to
 * the display DISPLAY names and disconnects at once.
 */
#include "platform/window/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace zelvora {
namespace {

// The variable's value; empty when it is not set.
std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// True when `platforms` names X11 alone ("xcb", or "xcb:" with options).
bool x11_alone(std::string_view platforms) {
  // A list such as "xcb;wayland" names more than X11 and is therefore not treated as X11 alone.
  return (platforms == "xcb" || platforms.starts_with("xcb:")) &&
         platforms.find(';') == std::string_view::npos;
}

}  // namespace

std::string window_platforms() {
  const std::string_view chosen = variable("QT_QPA_PLATFORM");
  if (!chosen.empty()) return std::string(chosen);
  if (!variable("WAYLAND_DISPLAY").empty()) {
    return variable("DISPLAY").empty() ? "wayland" : "wayland;xcb";
  }
  return "xcb";
}

std::string display_problem() {
  if (!variable("QT_QPA_PLATFORM").empty()) {
    return x11_alone(variable("QT_QPA_PLATFORM")) ? x_display_problem()
                                                  : std::string();
  }
  if (!variable("WAYLAND_DISPLAY").empty()) return std::string();
  if (variable("DISPLAY").empty()) {
    return "no display: neither WAYLAND_DISPLAY nor DISPLAY is set; run on "
           "a desktop, set one of them, or run under xvfb-run";
  }
  return x_display_problem();
}

std::string x_display_problem() {
  const std::string_view display = variable("DISPLAY");
  if (display.empty()) {
    return "no X display: DISPLAY is not set; run on a desktop, set DISPLAY, "
           "or run under xvfb-run";
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  // xcb_connect returns a connection object even when it fails, so the error is read first and the
  // object is disconnected in both cases.
  xcb_disconnect(connection);
  if (failed) {
    return "cannot open X display \"" + std::string(display) +
           "\": check DISPLAY and that the X server is running, or run "
           "under xvfb-run";
  }
  return std::string();
}

}  // namespace zelvora

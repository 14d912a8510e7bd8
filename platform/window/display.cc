#include "platform/window/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace zelvora {
namespace {

// True when the toolkit has been told to use a platform other than X11.
bool non_x11_platform_chosen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || *platform == '\0') return false;
  return !std::string_view(platform).starts_with("xcb");
}

}  // namespace

std::string display_problem() {
  if (non_x11_platform_chosen()) return std::string();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    return "no X display: DISPLAY is not set; run on a desktop, set DISPLAY, "
           "or run under xvfb-run";
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed) {
    return std::string("cannot open X display \"") + display +
           "\": check DISPLAY and that the X server is running, or run "
           "under xvfb-run";
  }
  return std::string();
}

}  // namespace zelvora

#include "tests/support/wayland_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace zelvora::test_support {

namespace {

// The weston module that closes every window when asked
// (tests/support/weston_close_module.c); empty when it was not built.
constexpr std::string_view kCloseModule = ZELVORA_WESTON_CLOSE_MODULE;

}  // namespace

PrivateWaylandSession::PrivateWaylandSession(const std::string& size)
    : session_({ZELVORA_WAYLAND_SCRIPT, "start_wayland", "stop_wayland",
                {size, std::string(kCloseModule)},
                {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS", "ZELVORA_CLOSE_WINDOWS_FIFO"}}) {}

bool PrivateWaylandSession::can_close_windows() {
  return !kCloseModule.empty();
}

// The module holds its FIFO open for reading, so opening it to write does
// not block; one byte is one request.
bool PrivateWaylandSession::close_windows() const {
  const std::string fifo = session_.value("ZELVORA_CLOSE_WINDOWS_FIFO");
  if (!ready() || fifo.empty()) return false;
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool sent = write(fd, "c", 1) == 1;
  close(fd);
  return sent;
}

}  // namespace zelvora::test_support

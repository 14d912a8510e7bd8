#include "tests/support/wayland_session.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "tests/support/wait.h"

namespace zelvora::test_support {

namespace {

// The weston module that acts on every window when asked
// (tests/support/weston_close_module.c); empty when it was not built.
constexpr std::string_view kCloseModule = ZELVORA_WESTON_CLOSE_MODULE;

}  // namespace

PrivateWaylandSession::PrivateWaylandSession(const std::string& size)
    : session_({ZELVORA_WAYLAND_SCRIPT, "start_wayland", "stop_wayland",
                {size, std::string(kCloseModule)},
                {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS", "ZELVORA_CLOSE_WINDOWS_FIFO",
                 "ZELVORA_WINDOWS_REPORT"}}) {}

bool PrivateWaylandSession::can_close_windows() {
  return !kCloseModule.empty();
}

bool PrivateWaylandSession::close_windows() const { return request('c'); }

bool PrivateWaylandSession::disconnect_a_client() const {
  return request('d');
}

std::optional<std::vector<PrivateWaylandSession::Toplevel>>
PrivateWaylandSession::toplevels(std::chrono::milliseconds limit) const {
  const std::string path = session_.value("ZELVORA_WINDOWS_REPORT");
  if (path.empty()) return std::nullopt;
  remove(path.c_str());
  if (!request('r') ||
      !wait_until([&] { return access(path.c_str(), F_OK) == 0; }, limit)) {
    return std::nullopt;
  }
  // Lines of "title<TAB>min WxH<TAB>max WxH<TAB>maximized 0|1<TAB>geometry
  // WxH", as the module writes them.
  std::vector<Toplevel> found;
  std::ifstream report(path);
  for (std::string line; std::getline(report, line);) {
    Toplevel t;
    const size_t tab = line.find('\t');
    t.title = line.substr(0, tab);
    std::istringstream rest(line.substr(tab + 1));
    char x = 0;
    std::string word;
    int maximized = 0;
    rest >> word >> t.min_width >> x >> t.min_height >> word >> t.max_width >>
        x >> t.max_height >> word >> maximized >> word >> t.width >> x >>
        t.height;
    t.maximized = maximized != 0;
    found.push_back(t);
  }
  return found;
}

// The module holds its FIFO open for reading, so opening it to write does
// not block; one byte is one request.
bool PrivateWaylandSession::request(char request) const {
  const std::string fifo = session_.value("ZELVORA_CLOSE_WINDOWS_FIFO");
  if (!ready() || fifo.empty()) return false;
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool sent = write(fd, &request, 1) == 1;
  close(fd);
  return sent;
}

}  // namespace zelvora::test_support

#include "tests/support/x_server.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>

#include "tests/support/wait.h"

namespace zelvora::test_support {
namespace {

using namespace std::chrono_literals;

// Starts the server with the script's start_xserver, prints the display on
// a line of its own, and keeps it until told to end (SIGTERM) or until the
// test process that started it is gone; stop_xserver runs on every way out.
constexpr const char* kHolder = R"(
source "$0" || exit 1
start_xserver "$1" || exit 1
trap stop_xserver EXIT
trap 'exit 0' TERM
echo "$DISPLAY"
while kill -0 "$PPID" 2>/dev/null; do sleep 0.2; done
)";

// Longer than both of the script's own limits together, so that the script
// says what went wrong before this gives up on it.
constexpr auto kStartLimit = 150s;

}  // namespace

PrivateXServer::PrivateXServer(const std::string& size) {
  ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  script_ = ChildProcess({"bash", "-c", kHolder, ZELVORA_XSERVER_SCRIPT, size},
                         environment(), streams);
  if (!script_.started()) {
    error_ = "cannot run bash";
    return;
  }
  std::string out;
  const bool said =
      wait_until([&] { return (out = script_.out()).find('\n') !=
                                  std::string::npos ||
                              script_.wait_for_exit(0ms).has_value(); },
                 kStartLimit, 50ms);
  const size_t end = out.find('\n');
  if (!said || end == std::string::npos || out[0] != ':') {
    error_ = said ? "scripts/xserver.sh could not start the X server: "
                  : "scripts/xserver.sh did not finish starting the X server "
                    "in time: ";
    error_ += script_.err() + out;
    return;
  }
  display_ = out.substr(0, end);
  if (const char* former = getenv("DISPLAY")) former_display_ = former;
  setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
  if (script_.pid() > 0) {
    // Stopping the helpers waits for them; on a loaded machine that may
    // take longer than ChildProcess::end allows before it kills.
    kill(script_.pid(), SIGTERM);
    script_.wait_for_exit(30s);
  }
  script_.end();
  if (!ready()) return;
  if (former_display_) {
    setenv("DISPLAY", former_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace zelvora::test_support

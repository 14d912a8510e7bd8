// The built zelvora started without arguments where its window cannot
// open: no display of either kind, a platform that is not installed, or a
// display that does not answer. Each time it says so in one line on stderr
// and ends with status 1, never with the toolkit's abort. No display is
// needed: none of these starts reaches one.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::environment;
using test_support::ProgramRun;
using test_support::run_program;

// The variables that choose the window platform and its display.
const std::vector<std::string> kPlatformVariables = {
    "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
    "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"};

// An X display that no server answers.
constexpr const char* kSilentXDisplay = "DISPLAY=:65123";
// A Wayland display whose socket does not exist (in the runtime folder the
// test gives the program).
constexpr const char* kSilentWaylandDisplay =
    "WAYLAND_DISPLAY=zelvora-no-such-socket";

class PlatformStartTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zelvora-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_folder_ = folder;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_folder_, ignored);
  }

  // The program started with only `settings` of the platform variables
  // (and an empty runtime folder of its own).
  ProgramRun start(std::vector<std::string> settings) {
    settings.push_back("XDG_RUNTIME_DIR=" + runtime_folder_);
    return run_program({ZELVORA_PROGRAM},
                       environment(kPlatformVariables, settings));
  }

  std::string runtime_folder_;
};

TEST_F(PlatformStartTest, RefusesInOneLineWithStatusOne) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::string says;  // the start of the line, after "zelvora: "
  };
  const Case cases[] = {
      {"no_display_of_either_kind", {}, "no display: neither WAYLAND_DISPLAY"},
      {"platform_not_installed",
       {"QT_QPA_PLATFORM=zelvora-no-such-platform"},
       "cannot start the window platform \"zelvora-no-such-platform\": "},
      {"wayland_display_silent",
       {kSilentWaylandDisplay},
       "cannot start the window platform \"wayland\": "},
      {"x_display_silent", {kSilentXDisplay}, "cannot open X display"},
      {"x11_fallback_silent_too",
       {kSilentWaylandDisplay, kSilentXDisplay},
       "cannot start the window platform \"wayland;xcb\": "},
      {"x11_chosen_and_silent",
       {"QT_QPA_PLATFORM=xcb", kSilentXDisplay},
       "cannot open X display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = start(c.settings);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string prefix = "zelvora: " + c.says;
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
    // One line, ended, and with the cause after the platform's name.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_GT(run.err.size(), prefix.size() + 1) << run.err;
  }
}

// Where the plugin was found but its display does not answer, the line
// carries the cause the toolkit and the libraries under it gave, the
// Wayland client library's own complaint included.
TEST_F(PlatformStartTest, CauseOfASilentDisplayIsOnTheLine) {
  const ProgramRun wayland = start({kSilentWaylandDisplay});
  EXPECT_NE(wayland.err.find("wl_display"), std::string::npos) << wayland.err;
  // Without a runtime folder the Wayland client library complains on
  // stderr by itself; that, too, ends up on the one line.
  const ProgramRun no_runtime =
      run_program({ZELVORA_PROGRAM},
                  environment(kPlatformVariables, {kSilentWaylandDisplay}));
  EXPECT_EQ(no_runtime.exit_status, 1);
  EXPECT_NE(no_runtime.err.find("XDG_RUNTIME_DIR"), std::string::npos)
      << no_runtime.err;
  EXPECT_EQ(no_runtime.err.find('\n'), no_runtime.err.size() - 1)
      << no_runtime.err;
  const ProgramRun x11 = start({kSilentWaylandDisplay, kSilentXDisplay});
  EXPECT_NE(x11.err.find("could not connect to display :65123"),
            std::string::npos)
      << x11.err;
  // A platform passed over for a missing plugin is named in the cause too.
  const ProgramRun passed_over =
      start({"QT_QPA_PLATFORM=zelvora-no-such-platform;xcb", kSilentXDisplay});
  const std::string cause =
      passed_over.err.substr(passed_over.err.find("\": ") + 3);
  EXPECT_NE(cause.find("zelvora-no-such-platform"), std::string::npos)
      << passed_over.err;
  EXPECT_NE(cause.find(":65123"), std::string::npos) << passed_over.err;
}

// A Wayland display that takes the connection and never answers, so that
// a program connecting to it stays inside the toolkit's start.
class SilentWaylandDisplay {
 public:
  explicit SilentWaylandDisplay(const std::string& path)
      : listener_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ =
        listener_ >= 0 &&
        bind(listener_, reinterpret_cast<sockaddr*>(&address),
             sizeof address) == 0 &&
        listen(listener_, 1) == 0;
  }
  ~SilentWaylandDisplay() {
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) close(listener_);
  }

  bool listening() const { return listening_; }

  // True once a program has connected, within `limit`.
  bool connected_within(std::chrono::milliseconds limit) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(limit.count())) != 1) return false;
    client_ = accept(listener_, nullptr, nullptr);
    return client_ >= 0;
  }

 private:
  int listener_;
  int client_ = -1;
  bool listening_ = false;
};

// A crash while the start holds the toolkit's messages back still shows
// them, and the crash ends the program as it would have (by the signal, or
// by a sanitizer's report of it), not as a refusal.
TEST_F(PlatformStartTest, CrashDuringTheStartShowsWhatWasHeldBack) {
  SilentWaylandDisplay display(runtime_folder_ + "/silent");
  ASSERT_TRUE(display.listening()) << std::strerror(errno);
  test_support::ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  ChildProcess program(
      {ZELVORA_PROGRAM},
      environment(kPlatformVariables,
                  {"XDG_RUNTIME_DIR=" + runtime_folder_,
                   "WAYLAND_DISPLAY=silent",
                   "QT_LOGGING_RULES=qt.qpa.plugin.debug=true"}),
      streams);
  ASSERT_TRUE(display.connected_within(60s)) << program.err();
  kill(program.pid(), SIGSEGV);
  const std::optional<int> status = program.wait_for_exit(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) || WEXITSTATUS(*status) > 1)
      << program.err();
  EXPECT_EQ(program.err().find("cannot start the window platform"),
            std::string::npos)
      << program.err();
  EXPECT_NE(program.err().find("qt.qpa.plugin: "), std::string::npos)
      << program.err();
}

}  // namespace
}  // namespace zelvora

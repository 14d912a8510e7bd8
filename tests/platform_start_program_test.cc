// The built zelvora started without arguments where its window cannot
// open: no display of either kind, a platform that is not installed, or a
// display that does not answer. Each time it says so in one line on stderr
// and ends with status 1, never with the toolkit's abort. No display is
// needed: none of these starts reaches one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zelvora {
namespace {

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

}  // namespace
}  // namespace zelvora

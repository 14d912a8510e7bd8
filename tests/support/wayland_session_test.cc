// The private Wayland session of the Wayland window tests, started for real.
#include "tests/support/wayland_session.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/child_process.h"

namespace zelvora::test_support {
namespace {

class PrivateWaylandSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : kWaylandSessionPrograms) {
      if (!have_program(program)) {
        GTEST_SKIP() << program << " is missing; scripts/test installs it";
      }
    }
  }
};

bool is_socket(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Once ready, the variables name a compositor socket in a private runtime
// folder and a bus that answers; afterwards they are as before and the
// folder is gone.
TEST_F(PrivateWaylandSessionTest, ServesWhileHeldAndRestoresTheVariables) {
  setenv("WAYLAND_DISPLAY", "before", 1);
  unsetenv("XDG_RUNTIME_DIR");
  std::string folder;
  {
    PrivateWaylandSession session("640x480");
    ASSERT_TRUE(session.ready()) << session.error();
    folder = getenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(is_socket(folder + "/" + getenv("WAYLAND_DISPLAY")));
    EXPECT_EQ(run_shell("dbus-send --session --print-reply "
                        "--dest=org.freedesktop.DBus /org/freedesktop/DBus "
                        "org.freedesktop.DBus.GetId")
                  .exit_status,
              0);
  }
  EXPECT_STREQ(getenv("WAYLAND_DISPLAY"), "before");
  EXPECT_EQ(getenv("XDG_RUNTIME_DIR"), nullptr);
  struct stat status {};
  EXPECT_NE(stat(folder.c_str(), &status), 0) << folder << " outlived it";
}

// A screen weston refuses: not ready, and the error carries what weston
// itself said.
TEST_F(PrivateWaylandSessionTest, FailureCarriesTheCompositorsOwnOutput) {
  PrivateWaylandSession session("bogus");
  EXPECT_FALSE(session.ready());
  EXPECT_NE(session.error().find("--width=bogus"), std::string::npos)
      << session.error();
}

}  // namespace
}  // namespace zelvora::test_support

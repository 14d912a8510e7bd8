// The private X server of the window tests, started for real.
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"

namespace zelvora::test_support {
namespace {

class PrivateXServerTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : kXServerPrograms) {
      if (!have_program(program)) {
        GTEST_SKIP() << program << " is missing; scripts/test installs it";
      }
    }
  }
};

// Once ready, DISPLAY names a server whose window manager lists its
// clients; afterwards DISPLAY is as before and the server is gone.
TEST_F(PrivateXServerTest, ServesWhileHeldAndRestoresDisplay) {
  setenv("DISPLAY", ":before", 1);
  const std::string mark = "held-by-" + std::to_string(getpid());
  std::string display;
  {
    PrivateXServer server("640x480");
    ASSERT_TRUE(server.ready()) << server.error();
    display = server.display();
    EXPECT_EQ(getenv("DISPLAY"), display);
    EXPECT_NE(run_shell("xprop -root _NET_CLIENT_LIST").out.find("WINDOW)"),
              std::string::npos);
    EXPECT_NE(run_shell("xwininfo -root").out.find("Width: 640"),
              std::string::npos);
    // A mark only this server carries: once it is gone, another test's
    // server may take the same display number at once, so the number
    // answering afterwards proves nothing, but the mark would.
    ASSERT_EQ(run_shell("xprop -root -f ZELVORA_MARK 8s -set ZELVORA_MARK " +
                        mark)
                  .exit_status,
              0);
  }
  EXPECT_STREQ(getenv("DISPLAY"), ":before");
  EXPECT_EQ(run_shell("xprop -display " + display + " -root ZELVORA_MARK")
                .out.find(mark),
            std::string::npos)
      << "the server outlived its holder";
}

// A screen the X server refuses: not ready, and the error carries what the
// X server itself said.
TEST_F(PrivateXServerTest, FailureCarriesTheServersOwnOutput) {
  PrivateXServer server("bogus");
  EXPECT_FALSE(server.ready());
  EXPECT_NE(server.error().find("Invalid screen configuration bogus"),
            std::string::npos)
      << server.error();
}

}  // namespace
}  // namespace zelvora::test_support

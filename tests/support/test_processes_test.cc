// The test support for processes, ports and waiting, against real processes
// and sockets.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/ports.h"
#include "tests/support/wait.h"

namespace zelvora::test_support {
namespace {

using namespace std::chrono_literals;

TEST(RunProgramTest, ExitStatusOutputAndEnvironment) {
  // Set in this process so that the child seeing it unset shows that `env` dropped it.
  setenv("ZELVORA_TEST_DROPPED", "x", 1);
  const std::vector<std::string> env =
      environment({"ZELVORA_TEST_DROPPED"}, {"ZELVORA_TEST_ADDED=a"});
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    int exit_status;
    std::string out;
    std::string err;
    // Only the sleep case lowers this, to 1 s, so its kill comes quickly.
    std::chrono::milliseconds limit = 60s;
  };
  // An exit status of -1 is expected both when the program cannot start and when it is killed at
  // its limit.
  const Case cases[] = {
      {"exit_status", {"sh", "-c", "exit 3"}, 3, "", ""},
      {"output_kept_apart", {"sh", "-c", "printf out; printf err >&2"}, 0,
       "out", "err"},
      // Standard input is empty: cat ends at once instead of waiting.
      {"input_is_empty", {"cat"}, 0, "", ""},
      {"environment_dropped_and_added",
       {"sh", "-c", "printf %s \"$ZELVORA_TEST_ADDED${ZELVORA_TEST_DROPPED-unset}\""},
       0, "aunset", ""},
      {"missing_program", {"zelvora-no-such-program"}, -1, "", ""},
      {"killed_at_the_limit", {"sleep", "60"}, -1, "", "", 1s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = run_program(c.argv, env, c.limit);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // Removes the variable whatever value it held before the test.
  unsetenv("ZELVORA_TEST_DROPPED");
}

TEST(RunProgramTest, OutputFileTakesStandardOutput) {
  // The process id in the name keeps concurrent runs of this test apart.
  const std::string path = std::filesystem::temp_directory_path() /
                           ("zelvora-run-" + std::to_string(getpid()));
  // With an output file given, standard output goes to the file and `out` stays empty, while
  // standard error is still captured.
  const ProgramRun run =
      run_program({"sh", "-c", "printf kept; printf said >&2"}, environment(),
                  20s, path);
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::filesystem::remove(path);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "said");
  EXPECT_EQ(text.str(), "kept");
}

TEST(RunShellTest, RunsThroughTheShell) {
  // The quoting and the pipe only work if the command goes through sh.
  EXPECT_EQ(run_shell("printf '%s|' a b | tr '|' ,").out, "a,b,");
  EXPECT_TRUE(have_program("sh"));
  EXPECT_FALSE(have_program("zelvora-no-such-program"));
}

TEST(ChildProcessTest, EndReapsARunningChild) {
  ChildProcess child({"sleep", "60"}, environment());
  ASSERT_TRUE(child.started());
  // A zero wait only polls: the sleeping child is still running, so there is no status yet.
  EXPECT_FALSE(child.wait_for_exit(0ms).has_value());
  child.end();
  // After end() the pid is -1, so a later wait has no child and returns at once with nothing.
  EXPECT_EQ(child.pid(), -1);
  EXPECT_FALSE(child.wait_for_exit(10s).has_value()) << "nothing left to wait";
}

TEST(ChildProcessTest, MovedChildIsEndedOnce) {
  ChildProcess first({"sleep", "60"}, environment());
  const pid_t pid = first.pid();
  ChildProcess second = std::move(first);
  // The moved-from object gives up its pid, so only `second` ends the child.
  EXPECT_EQ(first.pid(), -1);
  EXPECT_EQ(second.pid(), pid);
  second = ChildProcess({"sh", "-c", "exit 4"}, environment());
  // The sleeping child was ended and reaped by the assignment.
  EXPECT_NE(kill(pid, 0), 0);
  const std::optional<int> status = second.wait_for_exit(20s);
  ASSERT_TRUE(status.has_value());
  // wait_for_exit returns the raw wait status; WEXITSTATUS takes the 4 out of it.
  EXPECT_EQ(WEXITSTATUS(*status), 4);
}

TEST(PortsTest, UnusedPortRefusesAndListeningPortAccepts) {
  const int unused = unused_port();
  ASSERT_GT(unused, 0);
  // Nothing listens on the port just found free, so a connection is refused.
  EXPECT_FALSE(accepts_connections(unused));
  int port = 0;
  // The port chosen is written to `port`.
  const int listener = listen_on_loopback(1, &port);
  ASSERT_GE(listener, 0);
  EXPECT_TRUE(accepts_connections(port));
  EXPECT_EQ(loopback_authority(port), "127.0.0.1:" + std::to_string(port));
  close(listener);
}

TEST(WaitUntilTest, ReturnsOnceTheConditionHoldsOrAtTheLimit) {
  int calls = 0;
  // The condition first holds on its third call, so the wait returns true after two 1 ms sleeps.
  EXPECT_TRUE(wait_until([&] { return ++calls == 3; }, 20s, 1ms));
  EXPECT_EQ(calls, 3);
  // Never true: after about 10 ms it returns false, having made one last call at the limit.
  EXPECT_FALSE(wait_until([] { return false; }, 10ms, 1ms));
}

}  // namespace
}  // namespace zelvora::test_support

// Processes that tests start: the program under test, and helpers such as
// an X server, a window manager, a TLS server or a command-line tool. A
// child is ended and reaped when its holder goes; what it printed can be
// kept and read back, so that a failure message can carry a helper's own
// error output.
#ifndef ZELVORA_TESTS_SUPPORT_CHILD_PROCESS_H_
#define ZELVORA_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::test_support {

// This process's environment as "NAME=value" lines, without the variables
// named in `drop` and with the lines of `add` appended.
std::vector<std::string> environment(const std::vector<std::string>& drop = {},
                                     const std::vector<std::string>& add = {});

// How a child's standard streams are set up.
struct ChildStreams {
  // Standard input reads /dev/null; otherwise it is this process's.
  bool null_input = false;
  // Standard output and error each go to a file of the child's own, read
  // back with ChildProcess::out() and err(); otherwise they are this
  // process's.
  bool keep_output = false;
  // With keep_output: standard output goes to this file instead (created
  // or truncated), and out() stays empty.
  std::string output_file;
  // With keep_output: the same for standard error and err().
  std::string error_file;
  // Descriptors the child starts with closed, after the above are set up:
  // 0, 1 or 2 to start it as `program <&-`, `>&-` or `2>&-` would.
  std::vector<int> closed;
};

// A child process that this test started.
class ChildProcess {
 public:
  // No process.
  ChildProcess() = default;
  // Starts the program `argv[0]` (looked up on PATH when it has no slash)
  // with `argv` and the environment `env`, its streams set up as `streams`
  // says. It inherits this process's descriptors that are not
  // close-on-exec. started() tells whether it could start: a missing
  // program does not.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
               ChildStreams streams = {});
  // Ends the process as end() does and removes its kept output.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  // The process id; -1 once the process has been reaped or never started.
  pid_t pid() const { return pid_; }

  // The wait status once the process has ended within `limit` (it is then
  // reaped); nothing while it still runs. A zero limit only looks.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

  // Sends SIGTERM, waits up to three seconds for the end, then sends
  // SIGKILL, and reaps the process. Does nothing once it is reaped.
  void end();

  // What the process wrote so far to its standard output and error, when
  // they are kept; empty otherwise.
  std::string out() const;
  std::string err() const;

 private:
  void release();

  pid_t pid_ = -1;
  bool started_ = false;
  std::string folder_;  // holds the kept output; empty when none
};

// A program run to its end.
struct ProgramRun {
  int exit_status = -1;  // -1: it did not exit by itself within the limit
  std::string out;       // standard output, unless sent to a file
  std::string err;       // standard error
};

// Runs `argv` with `env`, standard input from /dev/null and its output
// kept (standard output into `output_file` when that is not empty), waits
// for its end up to `limit` and kills it then.
ProgramRun run_program(std::vector<std::string> argv,
                       std::vector<std::string> env = environment(),
                       std::chrono::milliseconds limit = std::chrono::minutes(2),
                       const std::string& output_file = "");

// Runs `argv` with `env` and its streams as `streams` says, waits for its
// end up to `limit` and kills it then.
ProgramRun run_program(std::vector<std::string> argv,
                       std::vector<std::string> env,
                       std::chrono::milliseconds limit, ChildStreams streams);

// Runs `command` with /bin/sh -c, as run_program does.
ProgramRun run_shell(const std::string& command,
                     std::chrono::milliseconds limit = std::chrono::minutes(1));

// True when `name` is a command the shell finds.
bool have_program(const std::string& name);

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_CHILD_PROCESS_H_

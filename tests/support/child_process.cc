/*
 * Starts child processes with posix_spawnp, with standard input optionally from /dev/null and
 * standard output and error optionally in files under a private temporary folder, and owns each
 * child until it is reaped. wait_for_exit polls waitpid without blocking, and end escalates from
 * SIGTERM to SIGKILL. release ends the child and removes the folder, and runs on destruction and
 * on move-assignment. run_program starts a child, waits up to a limit, ends it, then reads the
 * exit status and the kept output before the child and its folder go away; run_shell and
 * have_program build on it.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "tests/support/wait.h"

// The null-terminated array of "NAME=value" strings that environment() walks.
extern char** environ;

namespace zelvora::test_support {
namespace {

using namespace std::chrono_literals;

// The pointers point into `strings`, which must outlive the result and must not grow in the
// meantime.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A file that cannot be opened yields an empty string.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> environment(const std::vector<std::string>& drop,
                                     const std::vector<std::string>& add) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    // The name is everything before the first '=': "PATH=/usr/bin" gives "PATH"; a line without
    // '=' is its own name.
    const std::string name = line.substr(0, line.find('='));
    bool dropped = false;
    for (const std::string& d : drop) dropped = dropped || d == name;
    if (!dropped) result.push_back(line);
  }
  // Added lines do not replace kept ones, so overriding a variable takes both dropping and adding
  // its name.
  result.insert(result.end(), add.begin(), add.end());
  return result;
}

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           std::vector<std::string> env,
                           ChildStreams streams) {
  // With no program to run, started() stays false and pid() stays -1.
  if (argv.empty()) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.null_input) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (streams.keep_output) {
    char folder[] = "/tmp/zelvora-child-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty, so out() and err()
    // return empty strings.
    if (mkdtemp(folder) != nullptr) folder_ = folder;
    const std::string out = streams.output_file.empty()
                                ? folder_ + "/out"
                                : streams.output_file;
    const std::string err = streams.error_file.empty()
                                ? folder_ + "/err"
                                : streams.error_file;
    // The action copies the path, so the strings need not outlive it.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they are added, so the descriptors in `closed` are closed
    // after these opens: closing 1 here leaves standard output closed.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  for (const int descriptor : streams.closed) {
    posix_spawn_file_actions_addclose(&actions, descriptor);
  }
  std::vector<char*> args = pointers(argv);
  std::vector<char*> vars = pointers(env);
  started_ = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(),
                          vars.data()) == 0;
  // pid_ is not relied on after a failed spawn, so it is reset to the "no process" value.
  if (!started_) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { release(); }

// The moved-from holder keeps pid -1 and no folder, so its destructor neither signals the child
// nor removes the output.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      started_(std::exchange(other.started_, false)),
      folder_(std::exchange(other.folder_, std::string())) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Ends the child held until now and removes its folder before taking over the other one.
    release();
    pid_ = std::exchange(other.pid_, -1);
    started_ = std::exchange(other.started_, false);
    folder_ = std::exchange(other.folder_, std::string());
  }
  return *this;
}

void ChildProcess::release() {
  // The child is ended first, so it no longer writes into the folder being removed.
  end();
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

std::optional<int> ChildProcess::wait_for_exit(
    std::chrono::milliseconds limit) {
  std::optional<int> status;
  if (pid_ <= 0) return status;
  wait_until(
      [&] {
        int s = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs and -1 on error; only a
        // return of pid_ means it was reaped.
        if (pid_ <= 0 || waitpid(pid_, &s, WNOHANG) != pid_) return false;
        // Once reaped, the pid may be reused, so no later call may wait on it or signal it.
        pid_ = -1;
        status = s;
        return true;
      },
      limit, 50ms);
  return status;
}

void ChildProcess::end() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!wait_for_exit(3s)) {
    kill(pid_, SIGKILL);
    // After SIGKILL the blocking waitpid reaps the child without a time limit.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string ChildProcess::out() const {
  return folder_.empty() ? std::string() : read_file(folder_ + "/out");
}

std::string ChildProcess::err() const {
  return folder_.empty() ? std::string() : read_file(folder_ + "/err");
}

ProgramRun run_program(std::vector<std::string> argv,
                       std::vector<std::string> env,
                       std::chrono::milliseconds limit,
                       const std::string& output_file) {
  ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  streams.output_file = output_file;
  return run_program(std::move(argv), std::move(env), limit, streams);
}

ProgramRun run_program(std::vector<std::string> argv,
                       std::vector<std::string> env,
                       std::chrono::milliseconds limit, ChildStreams streams) {
  ChildProcess child(std::move(argv), std::move(env), std::move(streams));
  ProgramRun run;
  if (!child.started()) return run;
  const std::optional<int> status = child.wait_for_exit(limit);
  // After an exit within the limit pid_ is already -1 and this does nothing; otherwise it kills
  // the child.
  child.end();
  // Only a normal exit sets the status: exit(3) gives 3, while death by a signal or by the time
  // limit leaves -1.
  if (status && WIFEXITED(*status)) run.exit_status = WEXITSTATUS(*status);
  // Read before `child` goes out of scope, since its destructor removes the folder.
  run.out = child.out();
  run.err = child.err();
  return run;
}

ProgramRun run_shell(const std::string& command,
                     std::chrono::milliseconds limit) {
  return run_program({"/bin/sh", "-c", command}, environment(), limit);
}

bool have_program(const std::string& name) {
  // The single quotes make the shell take the name as one word; command -v exits 0 when it finds
  // the command.
  return run_shell("command -v '" + name + "'").exit_status == 0;
}

}  // namespace zelvora::test_support

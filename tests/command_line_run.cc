/*
 * Sets up and runs the built program for the whole-program command-line tests. run_zelvora fills
 * in the default streams and passes the call on to run_zelvora_with. That function removes the
 * display, locale and proxy variables, adds the caller's lines, a default locale and the proxy,
 * then waits up to 120 seconds. serve makes the loopback server answer as the service would, and
 * expect_one_error_line checks what a failing run leaves on stderr.
 */
#include "tests/command_line_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace zelvora {

using namespace std::chrono_literals;
using test_support::ChildStreams;
using test_support::ProgramRun;

ProgramRun run_zelvora_with(const std::vector<std::string>& arguments,
                            const std::string& proxy, ChildStreams streams,
                            const std::vector<std::string>& add) {
  // These are removed so the run cannot reach a display or inherit this machine's locale or proxy;
  // only the lines built below set them again.
  std::vector<std::string> drop = {
      "DISPLAY",     "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
      "LANG",        "LANGUAGE",        "LC_ALL",          "LC_CTYPE",
      "LC_MESSAGES", "LOCPATH"};
  for (const char* name : test_support::kProxyVariables) drop.push_back(name);
  std::vector<std::string> lines = add;
  // The locale's messages are English there, whatever this machine's is.
  const bool own_locale = std::any_of(add.begin(), add.end(), [](auto& line) {
    return line.rfind("LC_ALL=", 0) == 0;
  });
  // A test's own LC_ALL line takes precedence: the default is added only when no line of add
  // starts with "LC_ALL=".
  if (!own_locale) lines.push_back("LC_ALL=C.UTF-8");
  if (!proxy.empty()) lines.push_back("http_proxy=http://" + proxy);
  std::vector<std::string> argv = {ZELVORA_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test_support::run_program(argv, test_support::environment(drop, lines),
                                   120s, std::move(streams));
}

ProgramRun run_zelvora(const std::vector<std::string>& arguments,
                       const std::string& proxy,
                       const std::string& stdout_path) {
  ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  streams.output_file = stdout_path;
  return run_zelvora_with(arguments, proxy, streams);
}

void serve(test_support::RecordingServer& server, const PlaylistPage& page) {
  // The lambda captures page by value, so the server keeps answering after the caller's page is
  // gone; the body is labelled as GBK.
  server.on_any([page](const httplib::Request&, httplib::Response& response) {
    response.status = page.status;
    response.set_content(page.body, "text/html; charset=gbk");
  });
}

void expect_one_error_line(const ProgramRun& run, const std::string& says) {
  EXPECT_EQ(run.err.rfind("zelvora: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
  // The first newline must be the last character, so stderr holds exactly one line ending in a
  // newline.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace zelvora

// How the whole-program tests of the command line run the built zelvora:
// without a display (DISPLAY unset, so an attempt to open the window or an
// X connection would fail the run), in the C.UTF-8 locale unless a test
// names another, with its proxy pointing at a server on loopback that
// stands in for the service or misbehaves on purpose.
#ifndef ZELVORA_TESTS_COMMAND_LINE_RUN_H_
#define ZELVORA_TESTS_COMMAND_LINE_RUN_H_

#include <string>
#include <vector>

#include "tests/sample_service/playlist_page.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_server.h"

namespace zelvora {

// Runs zelvora with `arguments`, its proxy at `proxy` (host:port; none
// when empty), the lines of `add` in its environment (which may set the
// locale) and its streams as `streams` says (standard input from
// /dev/null and the output kept when left as it is). Waits for its end
// (generously: the longest run waits out a 15-second time-out).
test_support::ProgramRun run_zelvora_with(
    const std::vector<std::string>& arguments, const std::string& proxy,
    test_support::ChildStreams streams,
    const std::vector<std::string>& add = {});

// The same with its stdout going to `stdout_path` when given (and then not
// read back).
test_support::ProgramRun run_zelvora(const std::vector<std::string>& arguments,
                                     const std::string& proxy = "",
                                     const std::string& stdout_path = "");

// Has `server` answer every request with `page`.
void serve(test_support::RecordingServer& server, const PlaylistPage& page);

// Checks that `run` printed exactly one line on stderr, "zelvora: ..."
// holding `says`, as a run ending with an error status does.
void expect_one_error_line(const test_support::ProgramRun& run,
                           const std::string& says);

}  // namespace zelvora

#endif  // ZELVORA_TESTS_COMMAND_LINE_RUN_H_

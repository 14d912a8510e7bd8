// The program's command line: `zelvora --list ID [--segment S]
// [--max-time SECONDS]` runs the same parse as a click on 按钮1 with ID in
// 编辑框1, the whole fetch bounded by SECONDS when given, and prints the
// values instead of listing them in the window; `--help` and `--version`
// say what the program is. None of it needs a display.
#ifndef ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_H_
#define ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_H_

#include <string>

#include "app/listing/playlist_values.h"
#include "values/value_types.h"

namespace zelvora {

// Exit statuses of the command line.
inline constexpr int kExitListed = 0;       // a response with a 2xx status
inline constexpr int kExitErrorStatus = 1;  // a response with another status
inline constexpr int kExitUsage = 2;        // a command line it cannot run,
                                            // a request it cannot send
inline constexpr int kExitNoResponse = 3;   // no connection, no usable answer
inline constexpr int kExitTimedOut = 4;     // no response within the time-out,
                                            // or within --max-time
inline constexpr int kExitWriteFailed = 5;  // stdout or stderr refused a write

// `value` (GBK) as one line of the listing: UTF-8 ending in LF, a byte
// sequence that is not GBK as U+FFFD. A backslash is written "\\" and each
// line break as an escape ("\n", "\r", "\v", "\f"), so that one value
// stays one line.
std::string listing_line(const Text& value);

// What a listing came to: its exit status and, unless that is 0, the line
// that says why (without the program's name in front).
struct ListingVerdict {
  int exit_status = kExitListed;
  std::string message;
};

// The verdict on a listing that came to `result`, its message in the words
// of app/listing/outcome_text.h.
ListingVerdict listing_verdict(const ListingResult& result);

// Runs the program with the arguments `argv` (argc > 1), read in the
// locale's encoding (command_line_arguments.h): prints what they ask for on
// stdout, any error as one line on stderr, and returns one of the exit
// statuses above. Every write is checked: one that fails gives
// kExitWriteFailed, with its cause on stderr while stderr takes it. A value
// of --list or --segment that cannot go into the address as it stands
// gives kExitUsage before anything is sent. A message that quotes what the
// user gave shows it as terminal_text.h says, so that it stays one line.
// Opens no window and no display connection.
int run_command_line(int argc, char** argv);

}  // namespace zelvora

#endif  // ZELVORA_APP_COMMAND_LINE_COMMAND_LINE_H_

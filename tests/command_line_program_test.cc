// The built zelvora program run from its command line, as a script would
// (tests/command_line_run.h says how): what it sends, what it lists and how
// it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/listing/outcome_text.h"
#include "platform/codepage/codepage.h"
#include "tests/command_line_run.h"
#include "tests/sample_service/page_table.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/child_process.h"
#include "tests/support/ending_table.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::ProgramRun;
using test_support::RecordingServer;
using test_support::upper_escapes;

// The printed lines back in GBK, each without its LF; a last line without
// LF is kept as it is, so that it shows.
std::vector<std::string> gbk_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back("unended: " + out.substr(start));
      break;
    }
    lines.push_back(gbk_of_utf8(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// The same table of pages as the window's parse is tested against: the
// same values in the same order, whatever the status, which decides the
// exit status.
TEST(CommandLineProgramTest, ListsTheSameValuesAsTheWindowForEachPage) {
  RecordingServer server;
  for (const NamedPage& c : listing_page_table()) {
    SCOPED_TRACE(c.name);
    serve(server, c.page);
    const ProgramRun run = run_zelvora({"--list", "book"}, server.authority());
    EXPECT_EQ(gbk_lines(run.out), c.page.values);
    if (c.page.status == 200) {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exit_status, 1);
      expect_one_error_line(run, "status " + std::to_string(c.page.status));
    }
  }
}

TEST(CommandLineProgramTest, SendsTheRequestOfAClickOnThatIdentifier) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string wire;  // the identifier and segment on the request line
    std::string referer_tail;  // GBK, behind the prefix
  };
  const Case cases[] = {
      {"segment_defaults_to_1", {"--list", "book-7"}, "book-7/1", "book-7/1"},
      {"segment_given", {"--list", "book-7", "--segment", "3"}, "book-7/3",
       "book-7/3"},
      {"short_and_joined_forms", {"-l", "x", "--segment=12"}, "x/12", "x/12"},
      {"empty_identifier", {"--list", ""}, "/1", "/1"},
      {"spaces_and_slashes_unchanged", {"--list", " a b/c "},
       "%20a%20b/c%20/1", " a b/c /1"},
      {"chinese_identifier", {"--list", "播放页ID"},
       "%E6%92%AD%E6%94%BE%E9%A1%B5ID/1",
       utf16_to_gbk(u"播放页ID") + "/1"},
      // Each GBK form ends in an ASCII byte ("\", "|", "@"), which the
      // Referer carries as it is.
      {"gbk_trail_bytes_in_ascii", {"--list", "\u4E57\u4E85\u4E02", "-s", "2"},
       "%E4%B9%97%E4%BA%85%E4%B8%82/2", "\x81\\\x81|\x81@/2"},
      // Escaped on the request line where a URL may not hold them as they
      // are; a "%" goes as it is, so an escape typed stays one.
      {"ascii_escaped_on_the_request_line_only",
       {"--list", "a%41\"<>\\^`{|}'[]"},
       "a%41%22%3C%3E%5C%5E%60%7B%7C%7D'[]/1", "a%41\"<>\\^`{|}'[]/1"},
  };
  const std::string prefix = "http://www.zelvora.com/ajax/playlist/2/";
  RecordingServer server;
  serve(server, numbered_playlist("book-7", 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.requests().size();
    const ProgramRun run = run_zelvora(c.arguments, server.authority());
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const test_support::RecordedRequest& request = requests.back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(upper_escapes(request.target), prefix + c.wire);
    EXPECT_EQ(request.header("Host"), "www.zelvora.com");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Referer"), prefix + c.referer_tail);
    EXPECT_EQ(request.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_EQ(request.header("Cookie"), std::nullopt);
    EXPECT_EQ(request.body, "");
  }
}

TEST(CommandLineProgramTest, AListingThatCannotBeWrittenFails) {
  RecordingServer server;
  serve(server, numbered_playlist("book", 3));
  const ProgramRun run =
      run_zelvora({"--list", "book"}, server.authority(), "/dev/full");
  EXPECT_EQ(run.exit_status, 5);
  expect_one_error_line(run, "cannot write the values");
}

// The same endings as the window's note is tested against, each with its
// exit status and, unless that is 0, one line on stderr in the words the
// window's note takes from the same table; stdout has the values the page
// held. A separate process has no shorter time-out than the parse's 15
// seconds without a byte, so the silent server outwaits that.
TEST(CommandLineProgramTest, EachEndingHasItsStatusAndTheSharedWords) {
  const std::map<std::string, int> exit_statuses = {
      {"page_with_entries", 0},     {"2xx_without_entries", 0},
      {"status_404_no_entry", 1},   {"status_500_with_entries", 1},
      {"connection_refused", 3},    {"name_not_found", 3},
      {"closed_without_answer", 3}, {"broke_off_mid_body", 3},
      {"no_http_answer", 3},        {"body_over_the_limit", 3},
      {"redirect_loop", 3},         {"time_out", 4},
      {"redirect_to_ftp", 3},       {"redirect_to_file", 3},
      {"header_line_of_1_MiB", 3},  {"headers_of_400_KB_in_lines_of_1_KB", 3},
      {"tls_handshake_failed", 3},  {"identifier_of_560_KiB", 2},
      {"network_unreachable", 3},
  };
  for (const test_support::NamedEnding& row :
       test_support::ending_table(120s)) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(exit_statuses.contains(row.name));
    if (row.window_only != nullptr) {
      // Its exit status is listing_verdict's (command_line_test).
      std::printf("[ window only ] %s: %s\n", row.name, row.window_only);
      continue;
    }
    const test_support::EndingServer server(row);
    const ProgramRun run =
        run_zelvora({"--list", row.identifier}, server.proxy());
    ListingResult ending = row.ending;
    ending.value_count = static_cast<Integer>(row.page.values.size());
    const int exit_status = exit_statuses.at(row.name);
    EXPECT_EQ(run.exit_status, exit_status);
    EXPECT_EQ(gbk_lines(run.out), row.page.values);
    EXPECT_EQ(run.err, exit_status == 0
                           ? ""
                           : "zelvora: " + outcome_message(ending) + "\n");
  }
}

// The receive time-out counts from the last byte, wherever it falls: a
// status line sent a byte a second takes longer than the 15-second
// time-out in all, and is waited for.
TEST(CommandLineProgramTest, AStatusLineSentAByteASecondIsWaitedFor) {
  const PlaylistPage page = numbered_playlist("book", 2);
  test_support::RawServer server(
      [&page](test_support::RawServer& raw, int socket) {
        for (char byte : std::string("HTTP/1.1 200 OK\r\n")) {
          if (!raw.send_all(socket, std::string(1, byte)) ||
              !raw.pause(1000ms)) {
            return;
          }
        }
        raw.send_all(socket, "Content-Length: " +
                                 std::to_string(page.body.size()) +
                                 "\r\n\r\n" + page.body);
      });
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = run_zelvora({"--list", "book"}, server.authority());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(gbk_lines(run.out), page.values);
  EXPECT_GT(std::chrono::steady_clock::now() - start, 15s);
}

// An identifier and segment as long as arguments may be (128 KiB each,
// MAX_ARG_STRLEN), of characters the address escapes, make a request head
// over 1 MiB with the Referer that repeats them: it is refused before
// anything is sent, with status 2, as the window's note says for a longer
// identifier typed there (the shared table's identifier_of_560_KiB).
TEST(CommandLineProgramTest, AnAddressTooLongToSendIsRefused) {
  RecordingServer server;
  serve(server, numbered_playlist("book", 1));
  const std::string longest(131070, '"');
  const ProgramRun run = run_zelvora(
      {"--list", longest, "--segment", longest}, server.authority());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "zelvora: " +
                outcome_message({{HttpTransferOutcome::kRequestTooLarge}}) +
                "\n");
  EXPECT_TRUE(server.requests().empty());
}

// --max-time bounds the whole fetch, however steadily the service sends:
// past it the run ends with status 4 and says so in seconds. Within it, or
// with 0, the run is the run without the option.
TEST(CommandLineProgramTest, MaxTimeBoundsTheWholeFetch) {
  const PlaylistPage page = numbered_playlist("book", 2);
  // A body that comes a byte every 100 ms for as long as the server lives.
  test_support::RawServer endless([](test_support::RawServer& raw, int socket) {
    if (!raw.send_all(socket,
                      "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) {
      return;
    }
    while (raw.pause(100ms) && raw.send_all(socket, "x")) {
    }
  });
  RecordingServer answering;
  serve(answering, page);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string proxy;
    int exit_status;
    std::string err;
  };
  const Case cases[] = {
      {"endless_body_one_second", {"--list", "book", "--max-time", "1"},
       endless.authority(), 4,
       "zelvora: no response: the whole fetch took longer than 1 second\n"},
      {"endless_body_fraction", {"--list", "book", "-m", "0.75"},
       endless.authority(), 4,
       "zelvora: no response: the whole fetch took longer than 0.75 "
       "seconds\n"},
      {"answered_within", {"--list", "book", "--max-time", "30"},
       answering.authority(), 0, ""},
      {"answered_within_joined", {"--max-time=2.5", "--list", "book"},
       answering.authority(), 0, ""},
      {"zero_is_no_limit", {"--list", "book", "--max-time", "0"},
       answering.authority(), 0, ""},
  };
  const ProgramRun plain =
      run_zelvora({"--list", "book"}, answering.authority());
  ASSERT_EQ(plain.exit_status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = run_zelvora(c.arguments, c.proxy);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(run.err, c.err);
    if (c.exit_status == 0) {
      EXPECT_EQ(run.out, plain.out);
    } else {
      EXPECT_EQ(run.out, "");
      // Well short of the 15-second receive time-out, which never came.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 14s);
    }
  }
}

TEST(CommandLineProgramTest, HelpVersionAndBadArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_status;
    std::vector<std::string> out_has;  // empty: nothing on stdout
    std::string first_err_line;        // empty: nothing on stderr
  };
  const std::vector<std::string> help = {
      "Usage: zelvora", "--list ID [--segment S]", "--version",
      "[--max-time SECONDS]", "-m, --max-time <SECONDS>",
      "longer than --max-time allows", "for 15 seconds",
      "\\n line feed", "U+FFFD", "Exit status:", "  0  ", "  1  ", "  2  ",
      "  3  ", "  4  ", "  5  "};
  const Case cases[] = {
      {"help", {"--help"}, 0, help, ""},
      {"help_short", {"-h"}, 0, help, ""},
      {"help_wins_over_list", {"--list", "x", "--help"}, 0, help, ""},
      {"version", {"--version"}, 0, {"zelvora " ZELVORA_VERSION "\n"}, ""},
      {"unknown_option", {"--bogus"}, 2, {}, "zelvora: Unknown option 'bogus'."},
      {"list_without_identifier", {"--list"}, 2, {},
       "zelvora: Missing value after '--list'."},
      {"segment_alone", {"--segment", "2"}, 2, {}, "zelvora: missing --list ID"},
      {"stray_argument", {"--list", "x", "extra"}, 2, {},
       "zelvora: unexpected argument 'extra'"},
      {"identifier_without_option", {"book"}, 2, {},
       "zelvora: unexpected argument 'book'"},
      {"max_time_without_value", {"--list", "x", "--max-time"}, 2, {},
       "zelvora: Missing value after '--max-time'."},
      {"max_time_not_a_number", {"--list", "x", "--max-time", "soon"}, 2, {},
       "zelvora: --max-time: 'soon' is not a number of seconds from 0 to "
       "2147483"},
      {"max_time_negative", {"--list", "x", "--max-time", "-1"}, 2, {},
       "zelvora: --max-time: '-1' is not a number of seconds from 0 to "
       "2147483"},
      {"max_time_exponent", {"--list", "x", "--max-time", "1e3"}, 2, {},
       "zelvora: --max-time: '1e3' is not a number of seconds from 0 to "
       "2147483"},
      {"max_time_too_long", {"--list", "x", "--max-time", "2147484"}, 2, {},
       "zelvora: --max-time: '2147484' is not a number of seconds from 0 "
       "to 2147483"},
      {"max_time_empty", {"--list", "x", "--max-time", ""}, 2, {},
       "zelvora: --max-time: '' is not a number of seconds from 0 to "
       "2147483"},
      {"max_time_alone", {"--max-time", "5"}, 2, {},
       "zelvora: missing --list ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = run_zelvora(c.arguments);
    EXPECT_EQ(run.exit_status, c.exit_status);
    if (c.out_has.empty()) {
      EXPECT_EQ(run.out, "");
    }
    for (const std::string& part : c.out_has) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
    if (c.first_err_line.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // One line saying what is wrong, then the usage.
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_err_line);
      EXPECT_NE(run.err.find("\nUsage: zelvora"), std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
}  // namespace zelvora

// The built zelvora run from its command line where it cannot do what it
// is asked: standard streams that are closed or full, and arguments that
// the playlist address cannot carry. A failure never ends as success, and
// nothing is sent for an argument that is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/command_line_run.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using test_support::ChildStreams;
using test_support::ProgramRun;
using test_support::RecordingServer;
using test_support::upper_escapes;

// Where a standard stream of the run goes.
enum class Sink {
  kKept,    // a file of the test's, read back
  kFull,    // /dev/full: every write fails with ENOSPC
  kClosed,  // closed at start, as `>&-` leaves it
};

struct StreamCase {
  const char* name;
  std::vector<std::string> arguments;
  Sink in, out, err;
  int exit_status;
  std::string says;  // on stderr, when kept; empty: stderr stays empty
  std::optional<std::string> out_is = std::nullopt;  // stdout, when kept
};

ChildStreams streams_for(const StreamCase& c) {
  ChildStreams streams;
  streams.null_input = true;
  streams.keep_output = true;
  if (c.out == Sink::kFull) streams.output_file = "/dev/full";
  if (c.err == Sink::kFull) streams.error_file = "/dev/full";
  if (c.in == Sink::kClosed) streams.closed.push_back(0);
  if (c.out == Sink::kClosed) streams.closed.push_back(1);
  if (c.err == Sink::kClosed) streams.closed.push_back(2);
  return streams;
}

// A page whose listing is `value` and LF.
PlaylistPage one_value_page(const std::string& value, int status) {
  PlaylistPage page;
  page.status = status;
  page.values = {value};
  page.body = playlist_document(playlist_entry(value, "t"));
  return page;
}

// Every byte meant for stdout or stderr is written or the run ends with
// status 5, saying why on stderr while stderr takes it; a stream closed at
// start is never taken for another descriptor (which once swallowed an
// eight-byte listing and exited 0).
TEST(CommandLineFailureTest, AWriteThatFailsEndsWithStatusFive) {
  constexpr Sink K = Sink::kKept, F = Sink::kFull, C = Sink::kClosed;
  const std::vector<std::string> list = {"--list", "book"};
  const std::vector<std::string> bad = {"--list", "a\tb"};
  const std::string full = "No space left on device";
  const std::string closed = "Bad file descriptor";
  const StreamCase cases[] = {
      {"list_out_full", list, K, F, K, 5, "cannot write the values: " + full},
      {"list_out_closed", list, K, C, K, 5,
       "cannot write the values: " + closed},
      {"list_out_and_err_closed", list, K, C, C, 5, ""},
      {"list_in_closed_still_lists", list, C, K, K, 0, "", "1234567\n"},
      {"list_error_status_err_full", {"--list", "error"}, K, K, F, 5, "",
       "1234567\n"},
      {"list_error_status_err_closed", {"--list", "error"}, K, K, C, 5, "",
       "1234567\n"},
      {"help_out_full", {"--help"}, K, F, K, 5,
       "cannot write the help: " + full},
      {"help_out_closed", {"--help"}, K, C, K, 5,
       "cannot write the help: " + closed},
      {"version_out_full", {"--version"}, K, F, K, 5,
       "cannot write the version: " + full},
      {"version_out_closed", {"--version"}, K, C, K, 5,
       "cannot write the version: " + closed},
      {"version_all_closed", {"--version"}, C, C, C, 5, ""},
      {"version_err_closed_not_needed", {"--version"}, K, K, C, 0, "",
       "zelvora " ZELVORA_VERSION "\n"},
      {"usage_error_err_full", {"--bogus"}, K, K, F, 5, "", ""},
      {"usage_error_err_closed", {"--bogus"}, K, K, C, 5, "", ""},
      {"bad_argument_err_full", bad, K, K, F, 5, "", ""},
      {"bad_argument_err_closed", bad, C, C, C, 5, ""},
  };
  RecordingServer server;
  server.on_any([](const httplib::Request& request, httplib::Response& answer) {
    // Seven characters and LF: the size the lost listing had.
    const bool error = request.target.find("/error/") != std::string::npos;
    const PlaylistPage page = one_value_page("1234567", error ? 500 : 200);
    answer.status = page.status;
    answer.set_content(page.body, "text/html; charset=gbk");
  });
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run =
        run_zelvora_with(c.arguments, server.authority(), streams_for(c));
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    if (c.err == Sink::kKept && c.says.empty()) {
      EXPECT_EQ(run.err, "");
    } else if (c.err == Sink::kKept) {
      expect_one_error_line(run, c.says);
    }
    if (c.out == Sink::kKept && c.out_is) {
      EXPECT_EQ(run.out, *c.out_is);
    }
  }
}

// The zh_CN locale in GBK, made once into a folder of the test's own (the
// machine need not have it installed); the error output of localedef when
// it could not be made.
class GbkLocale {
 public:
  GbkLocale() {
    folder_ = std::filesystem::temp_directory_path() /
              ("zelvora-locale-" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const ProgramRun run = test_support::run_program(
        {"localedef", "-i", "zh_CN", "-f", "GBK",
         (folder_ / "zh_CN.GBK").string()},
        test_support::environment(), std::chrono::minutes(2));
    made_ = run.exit_status == 0;
    error_ = run.out + run.err;
  }
  ~GbkLocale() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  bool made() const { return made_; }
  const std::string& error() const { return error_; }
  std::vector<std::string> environment() const {
    return {"LC_ALL=zh_CN.GBK", "LOCPATH=" + folder_.string()};
  }

 private:
  std::filesystem::path folder_;
  bool made_ = false;
  std::string error_;
};

// Locales a case runs in.
enum class Locale { kUtf8, kC, kGbk };

struct ArgumentCase {
  const char* name;
  Locale locale;
  std::vector<std::string> arguments;  // bytes as the shell hands them over
  // Refused: the option and the character the one line names. Accepted
  // (both empty): the identifier and segment on the request line.
  std::string option, character;
  std::string wire = "";
};

// A value that cannot go into the address as it stands, because a byte is
// no character in the locale's encoding, a character has no GBK form, the
// request layer refuses it (the controls) or would not send it as given,
// gives status 2 and one line naming both, and nothing is sent; everything
// else goes out as the characters the user gave.
TEST(CommandLineFailureTest, AnArgumentTheAddressCannotCarryIsRefused) {
  const std::string zhong_gbk = "\xD6\xD0", wen_gbk = "\xCE\xC4";
  const std::string zhongwen_wire = "%E4%B8%AD%E6%96%87/1";
  const std::vector<ArgumentCase> cases = {
      // Bytes that are no character in the locale's encoding.
      {"gbk_bytes_in_utf8_locale", Locale::kUtf8,
       {"--list", zhong_gbk + wen_gbk}, "--list", "0xD6"},
      {"utf8_cut_off_at_the_end", Locale::kUtf8, {"--list", "ab\xE4\xB8"},
       "--list", "0xE4"},
      {"lone_continuation_byte", Locale::kUtf8, {"--list", "a\x80"},
       "--list", "0x80"},
      {"encoded_surrogate", Locale::kUtf8, {"--list", "\xED\xA0\x80"},
       "--list", "0xED"},
      {"c_locale_reads_utf8", Locale::kC, {"--list", "a\xFF"}, "--list",
       "0xFF"},
      {"segment_with_a_bad_byte", Locale::kUtf8,
       {"--list", "a", "--segment", "\xC3"}, "--segment", "0xC3"},
      {"utf8_bytes_in_gbk_locale", Locale::kGbk, {"--list", "\xE4\xB8\xAD"},
       "--list", "0xAD"},
      {"gbk_lead_byte_alone", Locale::kGbk,
       {"--list", "a" + zhong_gbk.substr(0, 1)}, "--list", "0xD6"},
      // Characters the code page lacks.
      {"emoji", Locale::kUtf8, {"--list", "a\U0001F600"}, "--list", "U+1F600"},
      {"replacement_character", Locale::kUtf8, {"--list", "\uFFFD"}, "--list",
       "U+FFFD"},
      // Characters the request layer refuses in an address.
      {"line_feed", Locale::kUtf8, {"--list", "a\nb"}, "--list", "U+000A"},
      {"tab", Locale::kUtf8, {"--list", "a\tb"}, "--list", "U+0009"},
      {"start_of_heading", Locale::kUtf8, {"--list", "\x01"}, "--list",
       "U+0001"},
      {"escape", Locale::kUtf8, {"--list", "a\x1B[31m"}, "--list", "U+001B"},
      {"delete", Locale::kUtf8, {"--list", "a\x7F"}, "--list", "U+007F"},
      {"carriage_return_in_segment", Locale::kUtf8,
       {"-l", "a", "--segment=1\r"}, "--segment", "U+000D"},
      {"control_in_gbk_locale", Locale::kGbk, {"--list", zhong_gbk + "\t"},
       "--list", "U+0009"},
      // What the address would not carry as given.
      {"hash_cuts_the_rest_off", Locale::kUtf8, {"--list", "a#b"}, "--list",
       "\"#\""},
      {"dot_dot_segment", Locale::kUtf8, {"--list", "../x"}, "--list",
       "\"..\""},
      {"space_ending_the_address", Locale::kUtf8,
       {"--list", "a", "--segment", "1 "}, "--segment", "space at the end"},
      // Accepted: the same characters whatever the locale wrote them in.
      {"utf8_in_utf8_locale", Locale::kUtf8, {"--list", "中文"}, "", "",
       zhongwen_wire},
      {"utf8_in_c_locale", Locale::kC, {"--list", "中文"}, "", "",
       zhongwen_wire},
      {"gbk_in_gbk_locale", Locale::kGbk, {"--list", zhong_gbk + wen_gbk},
       "", "", zhongwen_wire},
      {"full_width_space_and_question_mark", Locale::kUtf8,
       {"--list", "\u3000?"}, "", "", "%E3%80%80?/1"},
      {"query_and_dots_in_it", Locale::kUtf8, {"--list", "a?b/../c"}, "",
       "", "a?b/../c/1"},
      {"euro_sign", Locale::kUtf8, {"--list", "\u20AC", "--segment", "2"},
       "", "", "%E2%82%AC/2"},
  };
  const GbkLocale gbk;
  RecordingServer server;
  serve(server, numbered_playlist("a", 1));
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};
    if (c.locale == Locale::kC) locale = {"LC_ALL=C"};
    if (c.locale == Locale::kGbk) {
      if (!gbk.made()) {
        ADD_FAILURE() << "no GBK locale: " << gbk.error();
        continue;
      }
      locale = gbk.environment();
    }
    const std::size_t before = server.requests().size();
    ChildStreams streams;
    streams.null_input = true;
    streams.keep_output = true;
    const ProgramRun run =
        run_zelvora_with(c.arguments, server.authority(), streams, locale);
    const auto requests = server.requests();
    if (!c.option.empty()) {
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.out, "");
      expect_one_error_line(run, c.option + ": ");
      EXPECT_NE(run.err.find(c.character), std::string::npos) << run.err;
      EXPECT_EQ(requests.size(), before) << "sent: " << requests.back().target;
    } else {
      EXPECT_EQ(run.exit_status, 0);
      // Nothing else on stderr either, in a locale that is not UTF-8 too.
      EXPECT_EQ(run.err, "");
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(upper_escapes(requests.back().target),
                "http://www.zelvora.com/ajax/playlist/2/" + c.wire);
    }
  }
}

struct EchoCase {
  const char* name;
  Locale locale;
  std::vector<std::string> arguments;  // bytes as the shell hands them over
  std::string first_line;              // of stderr, in the locale's bytes
};

// Whatever the user gave, the line that quotes it on stderr stays one line
// in order and shows what the input holds: a character that would break
// the line, reorder it, hide, or act on the terminal is named by its code
// point, a byte that is no character by its value; a character that prints
// is written in the locale's encoding.
TEST(CommandLineFailureTest, QuotedArgumentsShowOnlyCharactersThatPrint) {
  const std::string lacks = " has no form in the code page GBK";
  const std::vector<EchoCase> cases = {
      {"override_in_identifier", Locale::kUtf8, {"--list", "exe.\u202Egpj"},
       "zelvora: --list: the character U+202E" + lacks},
      {"isolate_in_identifier", Locale::kUtf8, {"--list", "a\u2067b"},
       "zelvora: --list: the character U+2067" + lacks},
      {"line_separator_in_identifier", Locale::kUtf8, {"--list", "a\u2028b"},
       "zelvora: --list: the character U+2028" + lacks},
      {"paragraph_separator_in_segment", Locale::kUtf8,
       {"--list", "a", "--segment", "1\u2029"},
       "zelvora: --segment: the character U+2029" + lacks},
      {"next_line_in_identifier", Locale::kUtf8, {"--list", "a\u0085b"},
       "zelvora: --list: the character U+0085" + lacks},
      {"zero_width_space_in_identifier", Locale::kUtf8,
       {"--list", "book\u200B7"},
       "zelvora: --list: the character U+200B" + lacks},
      {"byte_order_mark_in_identifier", Locale::kUtf8, {"--list", "\uFEFFa"},
       "zelvora: --list: the character U+FEFF" + lacks},
      {"tag_character_in_identifier", Locale::kUtf8,
       {"--list", "a\U000E0041"},
       "zelvora: --list: the character U+E0041" + lacks},
      {"stray_argument_with_an_override", Locale::kUtf8,
       {"--list", "x", "exe.\u202Egpj"},
       "zelvora: unexpected argument 'exe.<U+202E>gpj'"},
      {"stray_argument_with_line_breaks", Locale::kUtf8,
       {"a\nb\rc\u2028d"},
       "zelvora: unexpected argument 'a<U+000A>b<U+000D>c<U+2028>d'"},
      {"stray_argument_with_a_terminal_command", Locale::kUtf8,
       {"\x1B]0;owned\x07\xC2\x9B" "2J"},
       "zelvora: unexpected argument '<U+001B>]0;owned<U+0007><U+009B>2J'"},
      {"stray_argument_with_a_bad_byte", Locale::kUtf8, {"a\xFF"},
       "zelvora: unexpected argument 'a<0xFF>'"},
      {"stray_argument_that_prints", Locale::kUtf8, {"\u4E2D\u6587 e\u0301"},
       "zelvora: unexpected argument '\u4E2D\u6587 e\u0301'"},
      {"unknown_option_with_a_zero_width_joiner", Locale::kUtf8,
       {"--li\u200Dst"}, "zelvora: Unknown option 'li<U+200D>st'."},
      {"unknown_option_with_a_new_line", Locale::kUtf8, {"--x\ny"},
       "zelvora: Unknown option 'x<U+000A>y'."},
      {"stray_argument_in_gbk", Locale::kGbk, {"\xD6\xD0\xCE\xC4\x1B"},
       "zelvora: unexpected argument '\xD6\xD0\xCE\xC4<U+001B>'"},
      {"ideographic_space_in_gbk", Locale::kGbk, {"a\xA1\xA1"},
       "zelvora: unexpected argument 'a<U+3000>'"},
  };
  const GbkLocale gbk;
  RecordingServer server;
  serve(server, numbered_playlist("a", 1));
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};
    if (c.locale == Locale::kGbk) {
      if (!gbk.made()) {
        ADD_FAILURE() << "no GBK locale: " << gbk.error();
        continue;
      }
      locale = gbk.environment();
    }
    ChildStreams streams;
    streams.null_input = true;
    streams.keep_output = true;
    const ProgramRun run =
        run_zelvora_with(c.arguments, server.authority(), streams, locale);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    // Behind it only the usage, on lines of its own.
    const std::string rest = run.err.substr(c.first_line.size());
    EXPECT_TRUE(rest == "\n" || rest.rfind("\nUsage: zelvora", 0) == 0)
        << rest;
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zelvora

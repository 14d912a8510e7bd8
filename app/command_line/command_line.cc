#include "app/command_line/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/command_line/command_line_arguments.h"
#include "app/command_line/standard_streams.h"
#include "app/command_line/terminal_text.h"
#include "app/listing/outcome_text.h"
#include "app/listing/playlist_values.h"
#include "platform/automation/object_services.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "platform/window/qt_text.h"

namespace zelvora {
namespace {

constexpr char kUsage[] =
    "Usage: zelvora\n"
    "  or:  zelvora --list ID [--segment S] [--max-time SECONDS]\n"
    "  or:  zelvora --help | --version\n";

constexpr char kDescription[] =
    "\n"
    "Lists the tracks of a Zelvora audiobook playlist. Without arguments it\n"
    "opens its window. With --list it fetches the playlist page for the\n"
    "play-page identifier ID, as a click on the window's button does, and\n"
    "prints the value of every track entry on standard output, one a line,\n"
    "in page order, as UTF-8; no window opens and no display is needed.\n"
    "The http_proxy environment variable is honoured.\n"
    "\n"
    "A fetch gives up when nothing arrives from the service for 15 seconds,\n"
    "however long it has taken so far: a service that keeps sending, however\n"
    "slowly, is waited for. --max-time bounds the whole fetch as well.\n"
    "\n";

constexpr char kEpilogue[] =
    "\n"
    "Each value is printed as it stands, except that a backslash is written\n"
    "as \\\\ and a line break as an escape: \\n line feed, \\r carriage\n"
    "return, \\v vertical tab, \\f form feed. So one value is one line.\n"
    "Values are converted from the service's code page, GBK, to UTF-8 and\n"
    "never printed as raw bytes: bytes of the page that are not valid GBK\n"
    "show as \"?\", as in the window, and any other text that is not valid\n"
    "GBK as U+FFFD.\n"
    "\n"
    "ID and S are read in the encoding of the locale and go into the\n"
    "playlist address, which is sent as the window sends it: on the request\n"
    "line as UTF-8, with each byte above 0x7F, each space and each of\n"
    "\" < > \\ ^ ` { | } percent-escaped (\"%\" and the rest of ASCII go as\n"
    "they are); in the Referer header, which repeats the address, as GBK\n"
    "bytes, none of them escaped. An ID or S holding a byte that is not\n"
    "valid in that encoding, a character GBK lacks or a control character\n"
    "is refused before anything is sent, with a line that names it; so is\n"
    "one the address would not carry as given: a \"#\", a path segment \".\"\n"
    "or \"..\", or a space at the end of S. A message that quotes what was\n"
    "given writes it in the locale's encoding and names each character\n"
    "that would not print as itself (a control, format, bidirectional or\n"
    "invisible character, a line or paragraph separator, a space other than\n"
    "U+0020) by its code point, as <U+202E>, and a byte not valid in the\n"
    "encoding by its value, as <0xFF>.\n"
    "\n"
    "Exit status:\n"
    "  0  the service answered with a success status (2xx), entries or none\n"
    "  1  the service answered with another status (a message says which);\n"
    "     the values its page held are printed all the same\n"
    "  2  the command line was not understood, ID or S cannot be sent, or\n"
    "     the request was refused before anything was sent (its address\n"
    "     is not valid, or too long)\n"
    "  3  no response: no connection to the service, or no usable answer\n"
    "     (a message says why, where it is known)\n"
    "  4  no response: the request timed out: nothing arrived for 15 seconds,\n"
    "     the connection was not made in time, or the whole fetch took\n"
    "     longer than --max-time allows\n"
    "  5  what it had to print could not all be written to standard output\n"
    "     or standard error (a message says why, where it still can)\n";

// Says `message` on stderr and returns `status`; kExitWriteFailed instead
// when stderr does not take it, since a failure nobody was told of must
// not end as any other status.
int say_and_return(int status, std::string_view message) {
  return write_text(stderr, message) == 0 ? status : kExitWriteFailed;
}

int error_line(int status, const std::string& message) {
  return say_and_return(status, "zelvora: " + message + "\n");
}

// `problem` is in the terminal's form: what the user gave goes through
// terminal_text, so that the line cannot be broken or reordered.
int usage_error(const std::string& problem) {
  return say_and_return(kExitUsage,
                        "zelvora: " + problem + "\n" + kUsage +
                            "Try 'zelvora --help' for more information.\n");
}

// Says that `what` could not be written to stdout, and why.
int write_failed(const char* what, int error) {
  return error_line(kExitWriteFailed, std::string("cannot write the ") + what +
                                          ": " + std::strerror(error));
}

// Prints `text`, which `what` names, on stdout.
int print_out(std::string_view text, const char* what) {
  const int error = write_text(stdout, text);
  return error == 0 ? kExitListed : write_failed(what, error);
}

// The help: the usage, what the program does, its options as the parser
// lists them, and what the output and the exit statuses mean.
std::string help_text(const QCommandLineParser& parser) {
  const QString generated = parser.helpText();
  const qsizetype options = generated.indexOf(QStringLiteral("Options:"));
  return std::string(kUsage) + kDescription +
         generated.mid(options < 0 ? 0 : options).toStdString() + kEpilogue;
}

// Why ID and S, read in `encoding`, cannot go into the address as given;
// empty when they can.
std::string values_problem(const QString& identifier, const QString& segment,
                           std::string_view encoding) {
  for (const auto& [option, value] : {std::pair{"--list", &identifier},
                                      std::pair{"--segment", &segment}}) {
    std::string problem = argument_problem(option, *value, encoding);
    if (!problem.empty()) return problem;
  }
  return address_problem(identifier, segment);
}

// The milliseconds a --max-time of `value` seconds allows, rounded up; 0
// for 0 (no limit, as curl has it). Nothing for a value that is no
// decimal number of seconds, or one over about 24 days.
std::optional<Integer> max_time_ms(const QString& value) {
  const std::string text = value.toStdString();
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction =
      point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if ((whole.empty() && fraction.empty()) || !digits(whole) ||
      !digits(fraction)) {
    return std::nullopt;
  }
  constexpr std::int64_t kMostMs = std::numeric_limits<Integer>::max();
  std::int64_t ms = 0;
  for (char digit : whole) {
    ms = ms * 10 + (digit - '0') * 1000;
    if (ms > kMostMs) return std::nullopt;
  }
  std::int64_t unit = 100;
  bool beyond = false;  // a digit past the milliseconds that is not 0
  for (char digit : fraction) {
    if (unit > 0) {
      ms += (digit - '0') * unit;
      unit /= 10;
    } else if (digit != '0') {
      beyond = true;
    }
  }
  if (beyond) ++ms;
  if (ms > kMostMs) return std::nullopt;
  return static_cast<Integer>(ms);
}

// Fetches the page, prints its values and says what the request came to.
int list_playlist(const Text& identifier, const Text& segment,
                  Integer fetch_time_limit_ms) {
  // As the window's start-up does.
  OleInitialize();
  register_http_request_class();
  register_expression_class();
  // The first write that fails ends the writing; the request is not
  // called off for it, since it is already done when values come.
  int write_error = 0;
  const ListingResult result = playlist_values(
      identifier, segment,
      [&](const Text& value) {
        if (write_error == 0) {
          write_error = put_text(stdout, listing_line(value));
        }
      },
      fetch_time_limit_ms);
  if (write_error == 0) write_error = flush_text(stdout);
  // A listing cut short by a full disk must not pass for a whole one.
  if (write_error != 0) return write_failed("values", write_error);
  const ListingVerdict verdict = listing_verdict(result);
  if (verdict.exit_status == kExitListed) return kExitListed;
  return error_line(verdict.exit_status, verdict.message);
}

}  // namespace

std::string listing_line(const Text& value) {
  // The backslash, and the line breaks GBK text can hold (it encodes no
  // U+0085, U+2028 or U+2029).
  static constexpr struct {
    char16_t character;
    char16_t escape[3];
  } kEscapes[] = {
      {u'\\', u"\\\\"}, {u'\n', u"\\n"}, {u'\r', u"\\r"},
      {u'\v', u"\\v"},   {u'\f', u"\\f"},
  };
  const QString decoded = text_to_qstring(value);
  QString line;
  line.reserve(decoded.size() + 1);
  for (const QChar character : decoded) {
    const char16_t* escape = nullptr;
    for (const auto& entry : kEscapes) {
      if (character.unicode() == entry.character) escape = entry.escape;
    }
    if (escape != nullptr) {
      line += QString::fromUtf16(escape);
    } else {
      line += character;
    }
  }
  line += QChar(u'\n');
  return line.toStdString();
}

ListingVerdict listing_verdict(const ListingResult& result) {
  int exit_status = kExitNoResponse;
  switch (listing_end(result)) {
    case ListingEnd::kListed:
    case ListingEnd::kNoEntries:
      return {kExitListed, ""};
    case ListingEnd::kErrorStatus:
      exit_status = kExitErrorStatus;
      break;
    case ListingEnd::kRefused:  // nothing was sent
    case ListingEnd::kRequestTooLarge:
      exit_status = kExitUsage;
      break;
    case ListingEnd::kTimedOut:
    case ListingEnd::kFetchTooLong:
      exit_status = kExitTimedOut;
      break;
    default:
      break;
  }
  return {exit_status, outcome_message(result)};
}

int run_command_line(int argc, char** argv) {
  // No application object: nothing here needs one, and making one would
  // set the locale the toolkit's way, which in a locale that is not UTF-8
  // (C among them) prints a warning of the toolkit's own on stderr.
  const std::string encoding = argument_encoding();
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "Print this help and exit.");
  const QCommandLineOption version({"v", "version"},
                                   "Print the version and exit.");
  const QCommandLineOption list(
      {"l", "list"}, "Print the values of the playlist of ID.", "ID");
  const QCommandLineOption segment(
      {"s", "segment"}, "The last segment of the playlist address (1).", "S",
      "1");
  const QCommandLineOption max_time(
      {"m", "max-time"},
      "Give up when the whole fetch takes longer than SECONDS, a decimal "
      "number such as 2.5 (0: no limit, as without the option).",
      "SECONDS");
  parser.addOptions({help, version, list, segment, max_time});
  if (!parser.parse(decode_arguments(argc, argv, encoding))) {
    return usage_error(terminal_text(parser.errorText(), encoding));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error(terminal_text(
        "unexpected argument '" + parser.positionalArguments().first() + "'",
        encoding));
  }
  if (parser.isSet(help)) return print_out(help_text(parser), "help");
  if (parser.isSet(version)) {
    return print_out("zelvora " ZELVORA_VERSION "\n", "version");
  }
  if (!parser.isSet(list)) return usage_error("missing --list ID");
  std::optional<Integer> fetch_time_limit_ms = 0;
  if (parser.isSet(max_time)) {
    fetch_time_limit_ms = max_time_ms(parser.value(max_time));
    if (!fetch_time_limit_ms) {
      return usage_error(terminal_text(
          "--max-time: '" + parser.value(max_time) +
              "' is not a number of seconds from 0 to 2147483",
          encoding));
    }
  }
  // Nothing is sent for a value the address cannot carry as given.
  const std::string problem =
      values_problem(parser.value(list), parser.value(segment), encoding);
  if (!problem.empty()) return error_line(kExitUsage, problem);
  return list_playlist(qstring_to_text(parser.value(list)),
                       qstring_to_text(parser.value(segment)),
                       *fetch_time_limit_ms);
}

}  // namespace zelvora

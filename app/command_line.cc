/*
 * Runs the program from the command line: a QCommandLineParser reads --help, --version, --list ID
 * and --segment S. Any other argument, or a missing --list, is a usage error with status 2. With
 * --list, list_playlist registers the request and expression classes and lets playlist_values hand
 * each track value to a callback that prints it through listing_line. It then turns the result
 * into an exit status with listing_verdict. A failed write to stdout, found by flushing after the
 * fetch, outranks that verdict. Errors go to stderr as one line starting "zelvora: ".
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/outcome_text.h"
#include "app/parse_command.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "platform/automation/object_services.h"
#include "platform/window/qt_text.h"

namespace zelvora {
namespace {

// Both usage_error and help_text begin with this text, so the usage lines are kept in one place.
constexpr char kUsage[] =
    "Usage: zelvora\n"
    "  or:  zelvora --list ID [--segment S]\n"
    "  or:  zelvora --help | --version\n";

constexpr char kDescription[] =
    "\n"
    "Lists the tracks of a Zelvora audiobook playlist. Without arguments it\n"
    "opens its window. With --list it fetches the playlist page for the\n"
    "play-page identifier ID, as a click on the window's button does, and\n"
    "prints the value of every track entry on standard output, one a line,\n"
    "in page order, as UTF-8; no window opens and no display is needed.\n"
    "The http_proxy environment variable is honoured.\n"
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
    "Exit status:\n"
    "  0  the service answered with a success status (2xx), entries or none\n"
    "  1  the service answered with another status (a message says which);\n"
    "     the values its page held are printed all the same\n"
    "  2  the command line was not understood, or the request it names\n"
    "     was refused before anything was sent\n"
    "  3  no response: no connection to the service, or no usable answer\n"
    "     (a message says why, where it is known)\n"
    "  4  no response: the request timed out\n"
    "  5  the values could not all be written to standard output\n";

// The count fwrite returns is not looked at here; list_playlist learns of a failed stdout write
// from fflush and ferror once the fetch is done.
void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Writes three lines on stderr (the problem, the usage and a pointer to --help), then gives status
// 2 for the caller to return.
int usage_error(const QString& problem) {
  print(stderr, "zelvora: " + problem.toStdString() + "\n");
  print(stderr, kUsage);
  print(stderr, "Try 'zelvora --help' for more information.\n");
  return kExitUsage;
}

// The help: the usage, what the program does, its options as the parser
// lists them, and what the output and the exit statuses mean.
std::string help_text(const QCommandLineParser& parser) {
  const QString generated = parser.helpText();
  // The parser's own text starts with its own usage line; cutting it at "Options:" lets kUsage
  // stand in its place. If that word is not found, the whole text is kept.
  const qsizetype options = generated.indexOf(QStringLiteral("Options:"));
  return std::string(kUsage) + kDescription +
         generated.mid(options < 0 ? 0 : options).toStdString() + kEpilogue;
}

// Fetches the page, prints its values and says what the request came to.
int list_playlist(const Text& identifier, const Text& segment) {
  // As the window's start-up does.
  OleInitialize();
  register_http_request_class();
  register_expression_class();
  const ListingResult result =
      playlist_values(identifier, segment, [](const Text& value) {
        print(stdout, listing_line(value));
      });
  ListingVerdict verdict = listing_verdict(result);
  // A listing cut short by a full disk must not pass for a whole one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // This overrides any verdict, so a fetch that ended with an error status still exits 5 when
    // its values were not all written.
    verdict = {kExitWriteFailed, std::string("cannot write the values: ") +
                                     std::strerror(errno)};
  }
  // Status 0 prints nothing on stderr; every other status gets its message as one prefixed line.
  if (verdict.exit_status != kExitListed) {
    print(stderr, "zelvora: " + verdict.message + "\n");
  }
  return verdict.exit_status;
}

}  // namespace

// Works on the UTF-16 units of the decoded value: each unit is looked up among the five escapes
// and either replaced by its two-character escape or kept. For example, the value a, LF, b becomes
// the bytes a, backslash, n, b and a final LF.
std::string listing_line(const Text& value) {
  // The backslash, and the line breaks GBK text can hold (it encodes no
  // U+0085, U+2028 or U+2029).
  static constexpr struct {
    char16_t character;
    // Two units and a terminator, so that QString::fromUtf16 stops at the end of the escape.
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
      // The five characters differ, so at most one entry matches, and the loop has no need to stop
      // early.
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
  // Any ListingEnd not named below falls to default and keeps this status 3, together with the
  // outcome's message.
  int exit_status = kExitNoResponse;
  switch (listing_end(result)) {
    case ListingEnd::kListed:
    case ListingEnd::kNoEntries:
      return {kExitListed, ""};
    case ListingEnd::kErrorStatus:
      exit_status = kExitErrorStatus;
      break;
    case ListingEnd::kRefused:  // nothing was sent
      exit_status = kExitUsage;
      break;
    case ListingEnd::kTimedOut:
      exit_status = kExitTimedOut;
      break;
    default:
      break;
  }
  return {exit_status, outcome_message(result)};
}

int run_command_line(int argc, char** argv) {
  // QCoreApplication::arguments, read by the parse below, needs this object to be alive.
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "Print this help and exit.");
  const QCommandLineOption version({"v", "version"},
                                   "Print the version and exit.");
  const QCommandLineOption list(
      {"l", "list"}, "Print the values of the playlist of ID.", "ID");
  const QCommandLineOption segment(
      {"s", "segment"}, "The last segment of the playlist address (1).", "S",
      "1");
  parser.addOptions({help, version, list, segment});
  if (!parser.parse(QCoreApplication::arguments())) {
    return usage_error(parser.errorText());
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage_error("unexpected argument '" +
                       parser.positionalArguments().first() + "'");
  }
  // Help is checked before version, and both before --list, so --help wins whatever else is given;
  // each of them exits 0.
  if (parser.isSet(help)) {
    print(stdout, help_text(parser));
    return kExitListed;
  }
  if (parser.isSet(version)) {
    print(stdout, "zelvora " ZELVORA_VERSION "\n");
    return kExitListed;
  }
  if (!parser.isSet(list)) return usage_error("missing --list ID");
  return list_playlist(qstring_to_text(parser.value(list)),
                       qstring_to_text(parser.value(segment)));
}

}  // namespace zelvora

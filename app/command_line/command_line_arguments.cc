/*
 * Turns the raw argv bytes into QStrings in the locale's encoding through iconv, keeping each byte
 * that decodes to nothing as the lone surrogate U+DC00 plus that byte. argument_problem walks a
 * value code point by code point and asks character_problem about each one. The first escaped
 * byte, address-refused control or character without a GBK form ends the walk with a one-line
 * message. address_problem then checks the whole address for a "#", a "." or ".." path segment,
 * and a trailing space.
 */
#include "app/command_line/command_line_arguments.h"

#include <iconv.h>
#include <langinfo.h>

#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/command_line/terminal_text.h"
#include "platform/codepage/codepage.h"
#include "platform/http/url.h"

namespace zelvora {
namespace {

// A target with its byte order named gives native-order units and no byte order mark, which is
// what the char16_t buffer below is read as.
constexpr const char* kUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Each byte of `argument` as itself when ASCII, escaped otherwise.
std::u16string escape_non_ascii(std::string_view argument) {
  std::u16string out;
  for (const unsigned char byte : argument) {
    // Used when iconv has no converter, so every non-ASCII byte is kept escaped: "a" followed by
    // byte E4 becomes a, U+DCE4.
    out.push_back(byte < 0x80 ? byte : kEscapedByte + byte);
  }
  return out;
}

// Converts with `cd`, escaping each byte it finds no character for.
std::u16string decode_escaping(iconv_t cd, std::string_view argument) {
  std::u16string out;
  // POSIX iconv takes its input as char**, hence the const_cast.
  char* in = const_cast<char*>(argument.data());
  std::size_t in_left = argument.size();
  char16_t buffer[256];
  while (in_left > 0) {
    char* out_ptr = reinterpret_cast<char*>(buffer);
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    const int error = errno;
    // Units converted before a stop are kept whatever the stop was. E2BIG only means the buffer
    // filled up, so the loop goes on with an empty one.
    out.append(buffer, (sizeof buffer - out_left) / sizeof(char16_t));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off by the end: the byte in
    // front starts no character. Keep it, and go on behind it.
    out.push_back(kEscapedByte + static_cast<unsigned char>(*in));
    ++in;
    --in_left;
    // Resets the converter's shift state so that conversion restarts cleanly behind the skipped
    // byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

QString to_qstring(const std::u16string& utf16) {
  return QString(reinterpret_cast<const QChar*>(utf16.data()),
                 static_cast<qsizetype>(utf16.size()));
}

// What is wrong with `character`, the text at `units`; empty when nothing.
std::string character_problem(char32_t character, std::u16string_view units,
                              std::string_view encoding) {
  // Checked first, so an escaped byte is named by its value and never reaches the GBK check.
  if (is_escaped_byte(character)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(character - kEscapedByte));
    return "the byte " + std::string(byte) + " is not valid in the locale's " +
           "encoding, " + std::string(encoding);
  }
  if (character <= 0xFFFF &&
      address_refuses(static_cast<char16_t>(character))) {
    return "the control character " + code_point(character) +
           " cannot be sent in an address";
  }
  // A conversion that gives just "?" is read as having no GBK form; the character "?" itself is
  // excluded because it converts to "?" as well.
  if (character != u'?' && utf16_to_gbk(units) == "?") {
    // Quoted only where the terminal would show it as it is.
    const std::string name = code_point(character);
    const std::string shown = terminal_text(
        QString(reinterpret_cast<const QChar*>(units.data()),
                static_cast<qsizetype>(units.size())),
        encoding);
    // When terminal_text writes the character as its own code point, as for U+202E, quoting would
    // only repeat the name, so only a character that prints is quoted.
    const std::string quoted =
        shown == "<" + name + ">" ? "" : " \"" + shown + "\"";
    return "the character " + name + quoted +
           " has no form in the code page GBK";
  }
  return "";
}

}  // namespace

std::string argument_encoding() {
  std::setlocale(LC_CTYPE, "");
  const std::string encoding = nl_langinfo(CODESET);
  // ANSI_X3.4-1968 is the codeset name the ASCII locales report, and those locales are read as
  // UTF-8.
  return encoding == "ANSI_X3.4-1968" ? "UTF-8" : encoding;
}

QString decode_argument(std::string_view argument,
                        const std::string& encoding) {
  const iconv_t cd = iconv_open(kUtf16, encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return to_qstring(escape_non_ascii(argument));
  }
  const std::u16string decoded = decode_escaping(cd, argument);
  iconv_close(cd);
  return to_qstring(decoded);
}

QStringList decode_arguments(int argc, char** argv,
                             const std::string& encoding) {
  QStringList arguments;
  // argv[0] is included because QCommandLineParser::parse takes the program name as its first
  // element.
  for (int i = 0; i < argc; ++i) {
    arguments.append(decode_argument(argv[i], encoding));
  }
  return arguments;
}

std::string argument_problem(std::string_view option, const QString& value,
                             std::string_view encoding) {
  const std::u16string_view text(
      reinterpret_cast<const char16_t*>(value.utf16()),
      static_cast<std::size_t>(value.size()));
  for (std::size_t i = 0; i < text.size();) {
    // A lone surrogate, such as an escaped byte, is taken as one unit and so reaches
    // character_problem as U+DC00 plus the byte.
    const bool pair = i + 1 < text.size() && QChar::isHighSurrogate(text[i]) &&
                      QChar::isLowSurrogate(text[i + 1]);
    const std::size_t length = pair ? 2 : 1;
    const char32_t character =
        pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i];
    const std::string problem =
        character_problem(character, text.substr(i, length), encoding);
    if (!problem.empty()) return std::string(option) + ": " + problem;
    i += length;
  }
  return "";
}

std::string address_problem(const QString& identifier, const QString& segment) {
  bool in_query = false;  // once behind a "?", no path segment is resolved
  for (const auto& [option, value] :
       {std::pair{"--list", &identifier}, std::pair{"--segment", &segment}}) {
    const std::string named = std::string(option) + ": ";
    // Checked over the whole value, query included, so "a?b#" is refused too.
    if (value->contains(u'#')) {
      return named +
             "the character \"#\" starts the address's fragment, "
             "which is never sent";
    }
    // A "?" in the identifier puts all of the segment into the query. For example, identifier
    // "a?b/.." with segment "./.." gives no problem.
    const qsizetype query = in_query ? 0 : value->indexOf(u'?');
    const QString path = value->left(query < 0 ? value->size() : query);
    for (const QString& piece : path.split(u'/')) {
      if (piece == u"." || piece == u"..") {
        return named + "the path segment \"" + piece.toStdString() +
               "\" is resolved away in the address, so it cannot be sent";
      }
    }
    in_query = in_query || query >= 0;
  }
  // Only the segment's end is the address's end; a space at the end of the identifier is followed
  // by "/".
  if (segment.endsWith(u' ')) {
    return "--segment: a space at the end of the address is dropped, so it "
           "cannot be sent";
  }
  return "";
}

}  // namespace zelvora

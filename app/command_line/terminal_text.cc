#include "app/command_line/terminal_text.h"

#include <QChar>
#include <iconv.h>

#include <bit>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace zelvora {
namespace {

constexpr const char* kUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Unicode's default-ignorable code points whose general category is a
// letter or a mark; the others are format characters or unassigned, which
// their category names already. Invisible whatever the font has.
constexpr std::pair<char32_t, char32_t> kIgnorableLettersAndMarks[] = {
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x115F, 0x1160},    // Hangul choseong and jungseong fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180D},    // Mongolian free variation selectors
    {0x180F, 0x180F},
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFFA0, 0xFFA0},    // half-width Hangul filler
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

// How a character may appear in a message.
enum class Look {
  kItself,   // on its own
  kOnABase,  // a combining mark: behind a character that printed
  kNamed,    // never
};

Look look_of(char32_t character) {
  if (character == U' ') return Look::kItself;
  for (const auto& [first, last] : kIgnorableLettersAndMarks) {
    if (character >= first && character <= last) return Look::kNamed;
  }
  switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return Look::kOnABase;
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return Look::kNamed;
    default:
      return Look::kItself;
  }
}

// Writes single characters in one encoding.
class CharacterWriter {
 public:
  explicit CharacterWriter(std::string_view encoding)
      : cd_(iconv_open(std::string(encoding).c_str(), kUtf16)) {}
  ~CharacterWriter() {
    if (open()) iconv_close(cd_);
  }
  CharacterWriter(const CharacterWriter&) = delete;
  CharacterWriter& operator=(const CharacterWriter&) = delete;

  // The bytes of the character made of `units`; nothing when the
  // encoding has no form for it.
  std::optional<std::string> write(std::u16string_view units) {
    if (!open()) {
      if (units.size() == 1 && units[0] < 0x80) {
        return std::string(1, static_cast<char>(units[0]));
      }
      return std::nullopt;
    }
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units.data()));
    std::size_t in_left = units.size() * sizeof(char16_t);
    char buffer[32];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t converted = iconv(cd_, &in, &in_left, &out, &out_left);
    // Back to the initial shift state, whose bytes end the character.
    const std::size_t reset = iconv(cd_, nullptr, nullptr, &out, &out_left);
    // A character written as no bytes (the C library drops the tag
    // characters a charset lacks) has no form there either.
    if (converted == static_cast<std::size_t>(-1) ||
        reset == static_cast<std::size_t>(-1) || out_left == sizeof buffer) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      return std::nullopt;
    }
    return std::string(buffer, sizeof buffer - out_left);
  }

 private:
  bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t cd_;
};

// The name of `character`, in the message's angle brackets.
std::string named(char32_t character) {
  if (is_escaped_byte(character)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "<0x%02X>",
                  static_cast<unsigned>(character - kEscapedByte));
    return byte;
  }
  return "<" + code_point(character) + ">";
}

}  // namespace

bool is_escaped_byte(char32_t character) {
  return character >= kEscapedByte + 0x80 && character <= kEscapedByte + 0xFF;
}

std::string code_point(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

std::string terminal_text(const QString& text, std::string_view encoding) {
  const std::u16string_view units(
      reinterpret_cast<const char16_t*>(text.utf16()),
      static_cast<std::size_t>(text.size()));
  CharacterWriter writer(encoding);
  std::string out;
  bool after_printed = false;  // the character in front printed as itself
  for (std::size_t i = 0; i < units.size();) {
    const bool pair = i + 1 < units.size() &&
                      QChar::isHighSurrogate(units[i]) &&
                      QChar::isLowSurrogate(units[i + 1]);
    const std::size_t length = pair ? 2 : 1;
    const char32_t character =
        pair ? QChar::surrogateToUcs4(units[i], units[i + 1]) : units[i];
    const Look look = look_of(character);
    std::optional<std::string> shown;
    if (look == Look::kItself || (look == Look::kOnABase && after_printed)) {
      shown = writer.write(units.substr(i, length));
    }
    out += shown ? *shown : named(character);
    after_printed = shown.has_value();
    i += length;
  }
  return out;
}

}  // namespace zelvora

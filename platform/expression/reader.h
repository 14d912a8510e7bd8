// The tokens of the expression object's pattern language (the ECMAScript
// family, one character per UTF-16 unit) that read the same wherever they
// stand: a cursor over the pattern, repeat counts, character escapes and
// the built-in sets. The translator's walk (translate.cc) reads
// the structure around them.
#ifndef ZELVORA_PLATFORM_EXPRESSION_READER_H_
#define ZELVORA_PLATFORM_EXPRESSION_READER_H_

#include <cstddef>
#include <string_view>

#include "platform/expression/charset.h"

namespace zelvora {

// The most a repeat count may be; a larger one is a pattern error.
inline constexpr unsigned long kMaxRepeat = 65535;

// A repeat "{n}", "{n,}" or "{n,m}": `length` units of the pattern; max is
// meaningful only when `bounded`. Counts above kMaxRepeat read as
// kMaxRepeat + 1.
struct BracedRepeat {
  std::size_t length = 0;
  unsigned long min = 0, max = 0;
  bool bounded = true;
};

// A position in a pattern and the readers of the tokens there. Reading past
// the end is safe: peek() then gives 0, which no token begins with.
class PatternReader {
 public:
  explicit PatternReader(std::u16string_view pattern) : p_(pattern) {}

  std::size_t position() const { return i_; }
  bool at_end() const { return i_ >= p_.size(); }
  // True when the unit `ahead` places on exists.
  bool has(std::size_t ahead) const { return i_ + ahead < p_.size(); }
  char16_t peek(std::size_t ahead = 0) const {
    return has(ahead) ? p_[i_ + ahead] : 0;
  }
  void skip(std::size_t units = 1) { i_ += units; }

  // Reads a braced repeat at the current position without consuming it;
  // false when the text there is not one (then it stands for itself).
  bool braced_repeat(BracedRepeat& repeat) const;

  // True when a quantifier ("*", "+", "?" or a braced repeat) comes next.
  bool quantifier_follows() const;

  // The decimal number at the current position without consuming it, and
  // its `length` in units; values above 100000 read as 100000.
  unsigned long decimal_number(std::size_t& length) const;

  // Reads a legacy octal escape of up to three digits (value at most 0377),
  // or for 8 and 9 the digit itself; the position stands after the
  // backslash, on a digit.
  char32_t octal_or_digit();

  // Reads a character escape shared by atoms and classes: \f \n \r \t \v
  // \cX \xHH \uHHHH, and identity escapes ("\x" without two hex digits is
  // "x", a lone "\c" a backslash). The position stands after the backslash,
  // not at the end.
  char32_t character_escape();

 private:
  std::u16string_view p_;
  std::size_t i_ = 0;
};

// The built-in set of the escape letter `c` (d D s S w W), with `negated`
// set for the capitals; false for any other letter. "\s" is exactly tab,
// LF, VT, FF, CR and space, and "\w" the ASCII word characters.
bool builtin_set(char16_t c, CharSet& set, bool& negated);

// The capturing groups of `pattern`, counted before the parse so that "\N"
// can tell a backreference from an octal escape.
int count_capturing_groups(std::u16string_view pattern);

// ASCII digits and letters, the only ones the pattern language's syntax
// knows.
inline bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_READER_H_

/*
 * Reads pieces of a pattern held as 16-bit units in `p_`, at the cursor `i_`. The const members
 * only look ahead from the cursor and leave it where it was. octal_or_digit and character_escape
 * consume what they read. The free functions map a built-in set letter to its ASCII set and count
 * the capturing groups of a whole pattern.
 */
#include "platform/expression/reader.h"

#include <algorithm>

namespace zelvora {

namespace {

const CharSet kSpaceSet = {{0x09, 0x0D}, {0x20, 0x20}};
const CharSet kDigitSet = {{'0', '9'}};
const CharSet kWordSet = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};

bool is_hex(char16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

// Expects a unit that passed is_hex; OR-ing 0x20 turns 'A'-'F' into 'a'-'f', so 'F' gives 15.
int hex_value(char16_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

// On success `length` spans from '{' to '}' inclusive: "{3,5}" gives min 3, max 5 and length 5;
// "{3,}" leaves bounded false; "{,5}" is no repeat, since min needs a digit.
bool PatternReader::braced_repeat(BracedRepeat& repeat) const {
  std::size_t j = i_;
  if (j >= p_.size() || p_[j] != '{') return false;
  ++j;
  auto number = [&](unsigned long& value) {
    std::size_t start = j;
    value = 0;
    while (j < p_.size() && is_digit(p_[j])) {
      // Clamped one past kMaxRepeat so a long run of digits cannot overflow and is still seen as
      // too large.
      value = std::min<unsigned long>(value * 10 + (p_[j] - '0'),
                                      kMaxRepeat + 1);
      ++j;
    }
    return j > start;
  };
  if (!number(repeat.min)) return false;
  repeat.bounded = true;
  repeat.max = repeat.min;
  if (j < p_.size() && p_[j] == ',') {
    ++j;
    repeat.bounded = number(repeat.max);
  }
  if (j >= p_.size() || p_[j] != '}') return false;
  repeat.length = j + 1 - i_;
  return true;
}

bool PatternReader::quantifier_follows() const {
  char16_t c = peek();
  if (at_end()) return false;
  if (c == '*' || c == '+' || c == '?') return true;
  BracedRepeat repeat;
  return braced_repeat(repeat);
}

unsigned long PatternReader::decimal_number(std::size_t& length) const {
  std::size_t j = i_;
  unsigned long value = 0;
  while (j < p_.size() && is_digit(p_[j])) {
    // The clamp keeps long digit runs from overflowing; `length` is 0 when no digit is at the
    // cursor.
    value = std::min<unsigned long>(value * 10 + (p_[j] - '0'), 100000);
    ++j;
  }
  length = j - i_;
  return value;
}

// Stops before a digit that would push the value past 0377: "400" reads "40" (32) and leaves the
// "0".
char32_t PatternReader::octal_or_digit() {
  char16_t first = peek();
  if (first == '8' || first == '9') {
    ++i_;
    return first;
  }
  char32_t value = 0;
  int digits = 0;
  while (digits < 3 && !at_end() && peek() >= '0' && peek() <= '7' &&
         value * 8 + (peek() - '0') <= 0377) {
    value = value * 8 + (peek() - '0');
    ++i_;
    ++digits;
  }
  return value;
}

// The cursor is just past the backslash; an escape not listed stands for its own unit.
char32_t PatternReader::character_escape() {
  char16_t c = peek();
  ++i_;
  switch (c) {
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    case 'v': return 0x0B;
    case 'c':
      // Letters of both cases map alike: "\cJ" and "\cj" give 10.
      if (!at_end() && is_letter(peek())) return p_[i_++] % 32;
      --i_;  // a lone "\c" is a backslash; the c follows as itself
      return '\\';
    case 'x':
      if (has(1) && is_hex(peek()) && is_hex(peek(1))) {
        char32_t v = hex_value(peek()) * 16 + hex_value(peek(1));
        i_ += 2;
        return v;
      }
      // Only the 'x' is consumed, and the following units are read as themselves.
      return 'x';
    case 'u':
      if (has(3) && is_hex(peek()) && is_hex(peek(1)) && is_hex(peek(2)) &&
          is_hex(peek(3))) {
        char32_t v = 0;
        for (int k = 0; k < 4; ++k) v = v * 16 + hex_value(p_[i_ + k]);
        i_ += 4;
        return v;
      }
      return 'u';
    default:
      return c;
  }
}

bool builtin_set(char16_t c, CharSet& set, bool& negated) {
  switch (c) {
    case 'd': case 'D': set = kDigitSet; break;
    case 's': case 'S': set = kSpaceSet; break;
    case 'w': case 'W': set = kWordSet; break;
    default: return false;
  }
  negated = (c == 'D' || c == 'S' || c == 'W');
  return true;
}

// Escaped units and the contents of classes are skipped, so their parentheses are not counted;
// "(?" groups do not capture.
int count_capturing_groups(std::u16string_view p) {
  int count = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '[') {
      ++i;
      if (i < p.size() && p[i] == '^') ++i;
      // Here `i` rests on the ']', which the loop's increment then steps over.
      if (i < p.size() && p[i] == ']') continue;  // "[]" or "[^]"
      while (i < p.size() && p[i] != ']') {
        if (p[i] == '\\') ++i;
        ++i;
      }
    } else if (p[i] == '(' && (i + 1 >= p.size() || p[i + 1] != '?')) {
      ++count;
    }
  }
  return count;
}

}  // namespace zelvora

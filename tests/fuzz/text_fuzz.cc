// Fuzzes the Text primitives that cut, search, strip and compare.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "values/text.h"

namespace zelvora {
namespace {

// Ignoring case, an ASCII letter matches its other case only where it is a
// character of its own: a byte of 0x80 or above takes the next byte with it,
// and both must be equal.
bool same_text(const std::string& a, const std::string& b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  if (!ignore_case) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80) {
      if (a[i] != b[i]) return false;
      if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (x != y && !(std::isalpha(x) && (x ^ 0x20) == y)) {
      return false;
    }
  }
  return true;
}

std::size_t clamped(std::int64_t count, std::size_t length) {
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(length)));
}

void check_cuts(const Text& text, FuzzedDataProvider& data) {
  const Integer n = fuzz_position(data, text.size());
  const Text left = text_left(text, n);
  fuzz_check(left == text.substr(0, clamped(n, text.size())), "text_left");
  const Text right = text_right(text, n);
  const std::size_t r = clamped(n, text.size());
  fuzz_check(right == text.substr(text.size() - r), "text_right");
  const Integer start = fuzz_position(data, text.size());
  const Text mid = text_mid(text, start, n);
  if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) {
    fuzz_check(mid.empty(), "text_mid outside the text");
  } else {
    fuzz_check(mid == text.substr(start - 1, static_cast<std::size_t>(n)),
               "text_mid");
  }
}

void check_find(const Text& text, const Text& sought, FuzzedDataProvider& data) {
  const Integer start = fuzz_position(data, text.size());
  const bool ignore_case = data.ConsumeBool();
  const Integer found = find_text(text, sought, start, ignore_case);
  if (found == -1) return;
  if (sought.empty()) {
    // Not the start position: 1, whenever a byte is left from the start.
    fuzz_check(found == 1, "find_text of an empty text");
    return;
  }
  const std::int64_t first = std::max<std::int64_t>(start, 1);
  fuzz_check(found >= first && static_cast<std::size_t>(found) <= text.size(),
             "find_text position in range");
  fuzz_check(same_text(text.substr(found - 1, sought.size()), sought,
                       ignore_case),
             "find_text found the sought text");
}

void check_spaces(const Text& text) {
  const Text trimmed = trim_spaces(text);
  fuzz_check(trimmed.size() <= text.size() &&
                 text.find(trimmed) != std::string::npos,
             "trim_spaces keeps a piece of the text");
  fuzz_check(trim_spaces(trimmed) == trimmed, "trim_spaces is idempotent");
  const Text removed = remove_spaces(text);
  fuzz_check(removed.size() <= text.size(), "remove_spaces never grows");
  // A 0x20 behind a lead byte is the second half of a character, not a
  // space, so only a text without lead bytes must lose every 0x20.
  if (fuzz_is_ascii(text)) {
    fuzz_check(removed.find(' ') == Text::npos,
               "remove_spaces leaves no space in ASCII text");
  }
  fuzz_check(remove_spaces(removed) == removed, "remove_spaces is idempotent");
}

void check_compare(const Text& a, const Text& b) {
  const Integer ab = compare_text(a, b);
  fuzz_check(ab >= -1 && ab <= 1 && ab == -compare_text(b, a),
             "compare_text is antisymmetric");
  fuzz_check((ab == 0) == (a == b), "compare_text is 0 exactly for equal texts");
  const Integer code = first_byte_code(a);
  fuzz_check(code >= -128 && code <= 127, "first_byte_code range");
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  FuzzedDataProvider data(bytes, size);
  // Numbers and short texts first, the text under test from what is left.
  FuzzedDataProvider choices(bytes, std::min<std::size_t>(size, 24));
  data.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(size, 24));
  const Text sought = fuzz_short_text(data, 6);
  const Text other = fuzz_short_text(data, 16);
  const std::string rest = data.ConsumeRemainingBytesAsString();
  const Text text = rest.substr(0, rest.find('\0'));
  check_cuts(text, choices);
  check_find(text, sought, choices);
  check_find(text, sought, choices);
  check_spaces(text);
  check_compare(text, other);
  return 0;
}

// Fuzzes the header and text helpers: every piece they cut is a piece of
// the input, trimmed where promised, and found where promised.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "values/text.h"
#include "web/header_helpers.h"

namespace zelvora {
namespace {

// True for a non-empty text with a 0x20 byte at either end.
bool has_outer_space(const Text& text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// A line without a colon must give an empty name and value. Any other line must give two pieces
// that are found in the line.
void check_header_parts(const Text& line) {
  const Text name = header_name(line);
  const Text value = header_value(line);
  if (line.find(':') == Text::npos) {
    fuzz_check(name.empty() && value.empty(), "no colon, no name or value");
    return;
  }
  fuzz_check(line.find(name) != Text::npos && line.find(value) != Text::npos,
             "name and value are pieces of the line");
  if (fuzz_is_ascii(line)) {
    // Behind a lead byte a 0x20 is half a character, so only here is every
    // 0x20 a space.
    fuzz_check(!has_outer_space(name) && !has_outer_space(value),
               "name and value are trimmed");
  }
  // trim_spaces must leave both unchanged. Unlike the 0x20 check above, this is checked on any
  // bytes, not only ASCII.
  fuzz_check(trim_spaces(name) == name && trim_spaces(value) == value,
             "name and value hold no outer space of either kind");
}

// Cuts text at a start drawn by fuzz_position, which may be negative or far past the end, with
// case ignored or not. Then checks text_before and text_between.
void check_cuts(const Text& text, const Text& delimiter, const Text& end,
                FuzzedDataProvider& choices) {
  const Integer start = fuzz_position(choices, text.size());
  const bool ignore_case = choices.ConsumeBool();
  const Text before = text_before(text, delimiter, start, ignore_case);
  fuzz_check(text.compare(0, before.size(), before) == 0,
             "text_before gives the front of the text");
  if (!before.empty() && !delimiter.empty()) {
    // Positions here count from one: a front of 3 bytes puts the delimiter at position 4, and the
    // search starts there.
    fuzz_check(find_text(text, delimiter, before.size() + 1, ignore_case) ==
                   static_cast<Integer>(before.size()) + 1,
               "text_before ends where the delimiter begins");
  }
  const Text between = text_between(text, delimiter, end, start, ignore_case);
  fuzz_check(between.size() <= text.size() && text.find(between) != Text::npos,
             "text_between gives a piece of the text");
  // With an empty end text, text_between must yield nothing.
  if (end.empty()) fuzz_check(between.empty(), "an empty end gives nothing");
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  // Up to the first 8 bytes feed only the choices made in check_cuts, so the choices and the texts
  // drawn below never share bytes.
  const std::size_t head = std::min<std::size_t>(size, 8);
  FuzzedDataProvider choices(bytes, head);
  FuzzedDataProvider data(bytes + head, size - head);
  // Delimiter and end are up to 6 bytes each, with no zero byte. The rest, cut at its first zero,
  // is the text checked both as a header line and for cuts.
  const Text delimiter = fuzz_short_text(data, 6);
  const Text end = fuzz_short_text(data, 6);
  const std::string rest = data.ConsumeRemainingBytesAsString();
  const Text text = rest.substr(0, rest.find('\0'));
  check_header_parts(text);
  check_cuts(text, delimiter, end, choices);
  return 0;
}

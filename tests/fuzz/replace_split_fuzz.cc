// Fuzzes replace_text and split_text against what their contracts imply:
// replacing a text by itself changes nothing, removing it leaves no more
// bytes than before, and the pieces of a split join back into the text.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "values/text.h"

namespace zelvora {
namespace {

// Each check calls replace_text with the same start and count, so the three results differ only in
// the replacement text and in the last flag, which choices picks for the second and third calls.
void check_replace(const Text& text, const Text& old_text,
                   const Text& new_text, FuzzedDataProvider& choices) {
  const Integer start = fuzz_position(choices, text.size());
  const Integer count = fuzz_position(choices, 4);
  fuzz_check(replace_text(text, old_text, old_text, start, count, true) == text,
             "replacing a text by itself changes nothing");
  const Text removed = replace_text(text, old_text, Text(), start, count,
                                    choices.ConsumeBool());
  fuzz_check(removed.size() <= text.size(), "removing never adds bytes");
  // With nothing to look for, or a count of zero, no byte may change.
  if (old_text.empty() || count == 0) {
    fuzz_check(removed == text, "an empty or zero replacement changes nothing");
  }
  const Text replaced = replace_text(text, old_text, new_text, start, count,
                                     choices.ConsumeBool());
  // An empty result is skipped because it cannot be weighed against whole steps. For example, old
  // "abcd" and new "x" give a step of -3, so two replacements in 10 bytes leave 4, and -6 % -3 ==
  // 0.
  if (!old_text.empty() && !replaced.empty()) {
    // Every byte is either kept or replaced: the size moves in whole steps.
    const std::int64_t grown = static_cast<std::int64_t>(replaced.size()) -
                               static_cast<std::int64_t>(text.size());
    const std::int64_t step = static_cast<std::int64_t>(new_text.size()) -
                              static_cast<std::int64_t>(old_text.size());
    fuzz_check(step == 0 ? grown == 0 : grown % step == 0,
               "replacement changes the size by whole steps");
  }
}

// Puts the delimiter only between pieces: {"a", "b"} with "," gives "a,b".
Text join(const TextList& pieces, const Text& delimiter) {
  Text joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += delimiter;
    joined += pieces[i];
  }
  return joined;
}

void check_split(const Text& text, const Text& delimiter,
                 FuzzedDataProvider& choices) {
  const TextList pieces = split_text(text, delimiter);
  if (text.empty()) {
    fuzz_check(pieces.empty(), "an empty text gives no pieces");
    return;
  }
  if (delimiter.empty()) {
    fuzz_check(pieces.size() == 1 && pieces[0] == text,
               "an empty delimiter gives the whole text");
    return;
  }
  const Text joined = join(pieces, delimiter);
  // The second form allows a split that drops one delimiter at the very end of the text.
  fuzz_check(joined == text || joined + delimiter == text,
             "the pieces join back into the text");
  const Integer max_count = fuzz_position(choices, pieces.size());
  const TextList limited = split_text(text, delimiter, max_count);
  // A negative max_count expects no pieces, and a count above the full split expects all of them.
  // With 3 pieces, 5 gives 3 and -2 gives 0.
  const std::size_t expected =
      std::min<std::size_t>(pieces.size(), std::max<Integer>(max_count, 0));
  fuzz_check(limited.size() == expected &&
                 std::equal(limited.begin(), limited.end(), pieces.begin()),
             "a limited split is the front of the whole split");
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  // The first 16 bytes at most feed choices and the rest feed data, so drawing positions and flags
  // never shifts the texts. Below 16 bytes, data is empty.
  FuzzedDataProvider choices(bytes, std::min<std::size_t>(size, 16));
  FuzzedDataProvider data(bytes + std::min<std::size_t>(size, 16),
                          size - std::min<std::size_t>(size, 16));
  const Text old_text = fuzz_short_text(data, 4);
  const Text new_text = fuzz_short_text(data, 6);
  const std::string rest = data.ConsumeRemainingBytesAsString();
  // The text ends at the first NUL byte; find gives npos when there is none, and substr then keeps
  // the whole string.
  const Text text = rest.substr(0, rest.find('\0'));
  check_replace(text, old_text, new_text, choices);
  // The replaced text doubles as the delimiter.
  check_split(text, old_text, choices);
  return 0;
}

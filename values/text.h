// Primitives on Text. None of them fails or changes its inputs: a position
// or count outside the text gives the clamped or empty result stated here.
//
// The searching primitives (find_text, replace_text, split_text) and the
// space strippers walk the text character by character from the first byte
// they examine: a byte of 0x80 or above and the byte after it form one
// character, so a match never begins on the second byte of a character the
// walk stepped over. find_text and replace_text begin their walk exactly at
// their start position, even inside a character. text_left, text_right and
// text_mid count bytes and may cut a character in half. A lead byte that is
// the last byte of a text is a one-byte character of its own: it can be
// matched, the space strippers keep it, and no walk reads past the end.
//
// A space is the byte 0x20 or the full-width space 0xA1 0xA1; tab, CR and LF
// are not spaces. Ignoring case folds only the ASCII letters that are
// characters of their own; the bytes of a two-byte character must be equal
// (values/case_fold.h).
#ifndef ZELVORA_VALUES_TEXT_H_
#define ZELVORA_VALUES_TEXT_H_

#include <initializer_list>
#include <optional>
#include <string_view>

#include "values/value_types.h"

namespace zelvora {

// Number of bytes.
Integer text_length(const Text& text);

// The first `count` bytes; the whole text when count >= length; empty when
// count <= 0.
Text text_left(const Text& text, Integer count);

// The last `count` bytes; the whole text when count >= length; empty when
// count <= 0.
Text text_right(const Text& text, Integer count);

// `count` bytes from byte `start` on, shortened to what is left; empty when
// start < 1, start > length or count <= 0.
Text text_mid(const Text& text, Integer start, Integer count);

// 1-based position, counted from the start of `text`, of the first
// occurrence of `sought` at or after byte `start` (a start of 1 or less
// searches from the first byte); -1 when there is none. An empty `sought`
// gives 1 when at least one byte is left from the start, else -1.
Integer find_text(const Text& text, const Text& sought, Integer start = 1,
                  Boolean ignore_case = false);

// `text` with the occurrences of `old_text` from byte `start` on replaced by
// `new_text`, at most `count` of them (negative: no limit; 0: none).
// Occurrences never overlap and inserted text is never searched again. An
// empty `old_text` or a start past the end leaves the text unchanged.
Text replace_text(const Text& text, const Text& old_text,
                  const Text& new_text = Text(), Integer start = 1,
                  Integer count = -1, Boolean case_sensitive = true);

// The pieces between occurrences of `delimiter` (compared exactly). A
// delimiter at the start gives an empty first piece, two in a row an empty
// piece between them; the rest after the last delimiter is a piece only when
// it is not empty. An empty text gives no pieces; an empty delimiter gives
// the whole text as one piece. With `max_count` (negative counts as 0)
// splitting stops once the list holds that many pieces and the rest is
// dropped.
TextList split_text(const Text& text, const Text& delimiter = ",",
                    std::optional<Integer> max_count = std::nullopt);

// `text` without the spaces at its start and at its end.
Text trim_spaces(const Text& text);

// `text` without any space.
Text remove_spaces(const Text& text);

// The parts one after the other, built at its final size in one go.
Text concat_text(std::initializer_list<std::string_view> parts);

// -1, 0 or 1 comparing bytes as unsigned values; a prefix is the smaller.
// Case always counts.
Integer compare_text(const Text& a, const Text& b);

// The first byte as a signed byte (-128 to 127); 0 for an empty text.
Integer first_byte_code(const Text& text);

}  // namespace zelvora

#endif  // ZELVORA_VALUES_TEXT_H_

// Text primitives. Texts are GBK bytes: a byte of 0x80 or above opens a
// two-byte character. A lead byte that is the very last byte of a text has
// no second byte; the walks treat it as a character of its own (it can be
// matched and is kept by the space strippers) and never read past the end.
#include "values/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "values/case_fold.h"
#include "values/gbk_width.h"

namespace zelvora {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

// Bytes in the character that begins at `pos` (two for a lead byte).
size_t character_size(std::string_view text, size_t pos) {
  return is_gbk_lead_byte(text[pos]) ? 2 : 1;
}

Integer to_integer(size_t value) {
  constexpr size_t kMax = std::numeric_limits<Integer>::max();
  return static_cast<Integer>(std::min(value, kMax));
}

// The first candidate at or after `pos`, walking character by character
// from `pos`, where a non-empty `sought` matches; kNotFound when the walk
// runs out of bytes. Case-sensitive searches jump between raw occurrences
// and walk up to each one, so the whole search stays linear in practice.
size_t next_match(std::string_view text, std::string_view sought, size_t pos,
                  bool ignore_case) {
  for (;;) {
    if (pos > text.size() || text.size() - pos < sought.size()) {
      return kNotFound;
    }
    if (ignore_case) {
      if (same_text_ignoring_case(text.substr(pos, sought.size()), sought)) {
        return pos;
      }
      pos += character_size(text, pos);
      continue;
    }
    const size_t raw = text.find(sought, pos);
    if (raw == kNotFound) return kNotFound;
    while (pos < raw) pos += character_size(text, pos);
    if (pos == raw) return raw;
    // The raw occurrence began on the second byte of a character.
  }
}

// Offset of the first byte of `text` to search from a 1-based `start`; a
// start of 1 or less searches from the first byte.
size_t start_offset(Integer start) {
  return start > 1 ? static_cast<size_t>(start) - 1 : 0;
}

bool is_full_width_space(std::string_view text, size_t pos) {
  return text[pos] == '\xA1' && pos + 1 < text.size() &&
         text[pos + 1] == '\xA1';
}

// Bytes of the space at `pos`, or 0 when no space begins there.
size_t space_size(std::string_view text, size_t pos) {
  if (text[pos] == ' ') return 1;
  return is_full_width_space(text, pos) ? 2 : 0;
}

// Advances past the character at `pos`, never beyond the end.
size_t next_character(std::string_view text, size_t pos) {
  return std::min(pos + character_size(text, pos), text.size());
}

}  // namespace

Integer text_length(const Text& text) { return to_integer(text.size()); }

Text text_left(const Text& text, Integer count) {
  if (count <= 0) return Text();
  return text.substr(0, static_cast<size_t>(count));
}

Text text_right(const Text& text, Integer count) {
  if (count <= 0) return Text();
  const size_t n = std::min(static_cast<size_t>(count), text.size());
  return text.substr(text.size() - n);
}

Text text_mid(const Text& text, Integer start, Integer count) {
  if (start < 1 || count <= 0 || static_cast<size_t>(start) > text.size()) {
    return Text();
  }
  return text.substr(static_cast<size_t>(start) - 1,
                     static_cast<size_t>(count));
}

Integer find_text(const Text& text, const Text& sought, Integer start,
                  Boolean ignore_case) {
  const size_t begin = start_offset(start);
  if (begin >= text.size()) return -1;
  if (sought.empty()) return 1;
  const size_t found = next_match(text, sought, begin, ignore_case);
  return found == kNotFound ? -1 : to_integer(found + 1);
}

Text replace_text(const Text& text, const Text& old_text, const Text& new_text,
                  Integer start, Integer count, Boolean case_sensitive) {
  const size_t begin = start_offset(start);
  if (text.empty() || old_text.empty() || begin >= text.size() || count == 0) {
    return text;
  }
  Text result(text, 0, begin);
  size_t pos = begin;
  Integer replaced = 0;
  while (count < 0 || replaced < count) {
    const size_t found = next_match(text, old_text, pos, !case_sensitive);
    if (found == kNotFound) break;
    result.append(text, pos, found - pos);
    result += new_text;
    pos = found + old_text.size();
    ++replaced;
  }
  result.append(text, pos);
  return result;
}

TextList split_text(const Text& text, const Text& delimiter,
                    std::optional<Integer> max_count) {
  constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();
  const size_t limit =
      max_count ? static_cast<size_t>(std::max<Integer>(*max_count, 0))
                : kNoLimit;
  TextList pieces;
  if (text.empty() || limit == 0) return pieces;
  if (delimiter.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  size_t piece_start = 0;
  for (;;) {
    const size_t found = next_match(text, delimiter, piece_start, false);
    if (found == kNotFound) break;
    pieces.emplace_back(text, piece_start, found - piece_start);
    if (pieces.size() == limit) return pieces;
    piece_start = found + delimiter.size();
  }
  if (piece_start < text.size()) pieces.emplace_back(text, piece_start);
  return pieces;
}

Text trim_spaces(const Text& text) {
  const std::string_view view(text);
  size_t begin = 0;
  while (begin < view.size()) {
    const size_t space = space_size(view, begin);
    if (space == 0) break;
    begin += space;
  }
  // Walk on to find where the last character that is no space ends; the
  // walk is needed because 0xA1 may also be the second byte of a character.
  size_t end = begin;
  size_t pos = begin;
  while (pos < view.size()) {
    const size_t space = space_size(view, pos);
    if (space != 0) {
      pos += space;
    } else {
      pos = next_character(view, pos);
      end = pos;
    }
  }
  return text.substr(begin, end - begin);
}

Text remove_spaces(const Text& text) {
  const std::string_view view(text);
  Text result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < view.size()) {
    const size_t space = space_size(view, pos);
    if (space != 0) {
      pos += space;
      continue;
    }
    const size_t next = next_character(view, pos);
    result.append(view.substr(pos, next - pos));
    pos = next;
  }
  return result;
}

Text concat_text(std::initializer_list<std::string_view> parts) {
  size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  Text result;
  result.reserve(total);
  for (std::string_view part : parts) result.append(part);
  return result;
}

Integer compare_text(const Text& a, const Text& b) {
  // std::char_traits<char> compares as unsigned char.
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

Integer first_byte_code(const Text& text) {
  return text.empty() ? 0 : static_cast<std::int8_t>(text[0]);
}

}  // namespace zelvora

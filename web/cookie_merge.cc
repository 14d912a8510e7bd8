#include "web/cookie_merge.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "values/text.h"
#include "values/text_list.h"

namespace zelvora {
namespace {

constexpr std::string_view kDeletionMarker = "=deleted";
constexpr std::string_view kEntrySeparator = "; ";

bool is_deleted(const Text& entry) {
  return text_right(entry, static_cast<Integer>(kDeletionMarker.size())) ==
         kDeletionMarker;
}

// Length of the character piece that begins at `i`.
size_t character_piece_size(std::string_view text, size_t i) {
  if (i + 1 == text.size()) return 1;
  const unsigned char byte = static_cast<unsigned char>(text[i]);
  if (byte >= 0x81) return 2;
  if (byte == '\r' && text[i + 1] == '\n') return 2;
  return 1;
}

}  // namespace

Text merge_cookies(Text& request_cookies, const Text& returned_cookies) {
  // Both inputs are read in full before `request_cookies` is written, so the
  // caller may pass one variable for both.
  const TextList request_entries = split_text(remove_spaces(request_cookies), ";");
  TextList merged = split_text(remove_spaces(returned_cookies), ";");

  // Names already in the merged list; a set keeps the merge linear where a
  // search of the list for every request entry would be quadratic.
  std::unordered_set<Text> names;
  for (const Text& entry : merged) names.insert(cookie_name(entry));
  for (const Text& entry : request_entries) {
    if (names.insert(cookie_name(entry)).second) list_append(merged, entry);
  }

  Text joined;
  for (const Text& entry : merged) {
    if (is_deleted(entry)) continue;
    joined += entry;
    joined += kEntrySeparator;
  }
  joined = text_left(joined, text_length(joined) - 2);
  request_cookies = split_unique(joined, Text(kEntrySeparator), true);
  return request_cookies;
}

Text cookie_name(const Text& entry) {
  const Integer equals = find_text(entry, "=");
  return trim_spaces(equals < 0 ? entry : text_left(entry, equals - 1));
}

Boolean cookie_list_has_name(const TextList& entries, const Text& name) {
  for (const Text& entry : entries) {
    if (compare_text(cookie_name(entry), name) == 0) return true;
  }
  return false;
}

Text split_unique(const Text& text, const Text& delimiter,
                  Boolean split_at_delimiter) {
  TextList pieces;
  if (split_at_delimiter) {
    pieces = split_text(text, delimiter);
  } else {
    split_characters(text, pieces);
  }
  // A set of the pieces seen so far keeps this linear.
  std::unordered_set<std::string_view> seen;
  Text out;
  for (const Text& piece : pieces) {
    if (!seen.insert(piece).second) continue;
    out += piece;
    out += delimiter;
  }
  return text_left(out, text_length(out) - text_length(delimiter));
}

Integer split_characters(const Text& text, TextList& pieces) {
  pieces.clear();
  const std::string_view view(text);
  size_t i = 0;
  while (i < view.size()) {
    const size_t size = character_piece_size(view, i);
    list_append(pieces, Text(view.substr(i, size)));
    i += size;
  }
  return list_count(pieces);
}

Integer list_position(const TextList& list, const Text& text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (compare_text(list[i], text) == 0) return static_cast<Integer>(i + 1);
  }
  return -1;
}

}  // namespace zelvora

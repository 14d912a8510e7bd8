/*
 * Walks GBK text one character at a time, lowering single-byte ASCII letters and passing each
 * two-byte character through unchanged, both when comparing and when building the key.
 */
#include "values/case_fold.h"

#include <cstddef>

#include "values/gbk_width.h"

namespace zelvora {
namespace {

char lower_ascii(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a')
                                      : byte;
}

}  // namespace

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    if (is_gbk_lead_byte(a[i])) {
      // Equal lead bytes keep both texts on the same character boundaries.
      if (a[i] != b[i]) return false;
      // A lead byte that is the last byte has no second byte, and the i + 1 test keeps the read in
      // bounds.
      if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
      i += 2;
    } else {
      if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
      ++i;
    }
  }
  return true;
}

std::string fold_case(std::string_view text) {
  std::string key(text);
  std::size_t i = 0;
  while (i < key.size()) {
    if (is_gbk_lead_byte(key[i])) {
      // Skipping both bytes keeps a second byte in the letter range from being lowered.
      i += 2;
    } else {
      key[i] = lower_ascii(key[i]);
      ++i;
    }
  }
  return key;
}

}  // namespace zelvora

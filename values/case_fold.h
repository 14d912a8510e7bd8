// Comparing GBK texts with case ignored. Only an ASCII letter that is a
// character of its own matches its other case: a byte of 0x80 or above and
// the byte after it form one two-byte character, and both of its bytes must
// be equal even where the second one lies in the ASCII letter range. Every
// routine that compares texts while ignoring case goes through here.
#ifndef ZELVORA_VALUES_CASE_FOLD_H_
#define ZELVORA_VALUES_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace zelvora {

// True when `a` and `b` have the same length and hold the same characters
// with the case of single-byte ASCII letters ignored. Both are read as
// character sequences from their first byte; a lead byte that is the last
// byte has no second byte and must equal its counterpart.
bool same_text_ignoring_case(std::string_view a, std::string_view b);

// `text` with every ASCII letter that is a character of its own in lower
// case: two texts give the same key exactly when same_text_ignoring_case
// holds for them.
std::string fold_case(std::string_view text);

}  // namespace zelvora

#endif  // ZELVORA_VALUES_CASE_FOLD_H_

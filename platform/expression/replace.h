// Replacement of matches, as the expression object's Replace does it.
#ifndef ZELVORA_PLATFORM_EXPRESSION_REPLACE_H_
#define ZELVORA_PLATFORM_EXPRESSION_REPLACE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/expression/engine.h"

namespace zelvora {

// The replacement text for one match of `subject`: "$&" is the match, "$`"
// the text before it, "$'" the text after it, "$$" one dollar sign, and "$n"
// or "$nn" (1 to 99) group n, empty when the group took no part. A two-digit
// number is taken when that group exists, else one digit when that group
// exists; any other "$" stays as it is.
std::u16string expand_replacement(std::u16string_view subject,
                                  const ExpressionMatch& match,
                                  std::u16string_view replacement);

// `subject` with each of `matches` (in order, not overlapping) replaced by
// its expanded replacement; the text between matches is kept.
std::u16string replace_matches(std::u16string_view subject,
                               const std::vector<ExpressionMatch>& matches,
                               std::u16string_view replacement);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_REPLACE_H_

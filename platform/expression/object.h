// The expression object kExpressionProgId of the automation layer, over the
// expression engine. Members: IgnoreCase, Multiline, Global, Pattern
// (properties), Execute(subject) -> match collection, Replace(subject,
// replacement) -> string. A match collection has Count and Item(i), 0-based;
// a match has Value, FirstIndex, Length, SubMatches and SubMatchIndex(i)
// (the start of group i + 1 in characters, -1 when it took no part); the
// SubMatches collection has Count and Item(i), an empty string for a group
// that took no part. Execute and Replace fail on a pattern the engine
// rejects or a run it cannot finish; one call of either is one run, bounded
// by RunSettings::give_up_seconds (platform/expression/run.h).
#ifndef ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_
#define ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_

#include <string_view>

#include "platform/expression/run.h"

namespace zelvora {

// The programmatic identifier the class is created by.
inline constexpr std::string_view kExpressionProgId = "VBScript.RegExp";

// Registers the class under kExpressionProgId, its objects running every
// pattern with `settings`. Start-up calls it with the defaults, and so do
// tests, some with a smaller bound; static initialisers of a static library
// would be dropped.
void register_expression_class(const RunSettings& settings = RunSettings());

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_

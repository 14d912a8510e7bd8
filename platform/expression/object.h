// The expression object kExpressionProgId of the automation layer, over the
// expression engine. Members: IgnoreCase, Multiline, Global, Pattern
// (properties), Execute(subject) -> match collection, Replace(subject,
// replacement) -> string. A match collection has Count and Item(i), 0-based;
// a match has Value, FirstIndex, Length, SubMatches and SubMatchIndex(i)
// (the start of group i + 1 in characters, -1 when it took no part); the
// SubMatches collection has Count and Item(i), an empty string for a group
// that took no part. Execute and Replace fail on a pattern the engine
// rejects or a run it cannot finish.
#ifndef ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_
#define ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_

#include <string_view>

namespace zelvora {

// The programmatic identifier the class is created by.
inline constexpr std::string_view kExpressionProgId = "VBScript.RegExp";

// Registers the class under kExpressionProgId. Start-up calls it, and so do
// tests; static initialisers of a static library would be dropped.
void register_expression_class();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_OBJECT_H_

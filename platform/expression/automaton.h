// The automaton engine: the automaton form of a pattern compiled for RE2,
// whose searches take time linear in the subject, and one search over a
// subject encoded by AutomatonSubject.
#ifndef ZELVORA_PLATFORM_EXPRESSION_AUTOMATON_H_
#define ZELVORA_PLATFORM_EXPRESSION_AUTOMATON_H_

#include <re2/re2.h>

#include <cstddef>
#include <memory>

#include "platform/expression/run.h"
#include "platform/expression/subject.h"
#include "platform/expression/translate.h"

namespace zelvora {

// Compiles the automaton form of `pattern`; nullptr when it has none, when
// RE2 rejects it, or when RE2 counts other groups than the pattern has.
std::unique_ptr<re2::RE2> compile_automaton(const ExpressionOptions& options,
                                            const TranslatedPattern& pattern);

// One search on RE2 from unit `start_unit`: kFound or kNone. A match's
// whole span and its `group_count` groups go to out[0..group_count], in
// units of the subject.
SearchOutcome search_automaton(const re2::RE2& re,
                               const AutomatonSubject& subject,
                               std::size_t start_unit, int group_count,
                               MatchSpan* out);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_AUTOMATON_H_

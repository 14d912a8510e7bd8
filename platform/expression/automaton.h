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

// One search on RE2 from unit `start_unit` for the whole match alone (its
// automata, forward and back, without reading groups): kFound, with the
// match's span in `whole` in units of the subject, or kNone.
SearchOutcome find_automaton_match(const re2::RE2& re,
                                   const AutomatonSubject& subject,
                                   std::size_t start_unit, MatchSpan& whole);

// The `group_count` groups of the match `whole` found by
// find_automaton_match, to out[1..group_count]: RE2 reads them on that span
// alone, anchored at both its ends, which is the match it found there.
void automaton_groups(const re2::RE2& re, const AutomatonSubject& subject,
                      const MatchSpan& whole, int group_count, MatchSpan* out);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_AUTOMATON_H_

// The engine behind the expression object. A pattern is compiled once for
// two engines: PCRE2 (JIT where available) is the fast path, and RE2, whose
// automata take time linear in the subject, finishes every search that
// runs away on PCRE2 (its work outgrows the distance it covers, or it
// reaches PCRE2's depth or the JIT's stack; see backtracking.h); the
// searches after it go back to PCRE2 until the run has spent its work
// budget there, and then the rest of the run stays on RE2. A long match
// found on RE2 has its groups read by PCRE2 on the match's span. For every
// pattern that has an automaton form (see TranslatedPattern) both engines
// give the same matches and the same groups, so the switch changes only the
// time a run takes. A run without RE2 to move to (no automaton form, or
// multi-line anchors on a subject with CR) raises a search's limits as it
// reaches them. Every run, on either engine, fails once it has taken
// RunSettings::give_up_seconds (10 seconds unless a test asks for less):
// that is the bound of one call of the expression object.
//
// Subjects are UTF-16; every index is a count of UTF-16 units, one
// character each.
//
// This class is the switch between the engines. The parts it switches
// between, each in a file of its own:
//   translate.h     the pattern written for each engine
//   backtracking.h  one search on PCRE2, with its limits
//   automaton.h     one search on RE2
//   subject.h       the subject as RE2 reads it
//   run.h           a run's settings, matches and report
#ifndef ZELVORA_PLATFORM_EXPRESSION_ENGINE_H_
#define ZELVORA_PLATFORM_EXPRESSION_ENGINE_H_

#include <memory>
#include <string_view>

#include "platform/expression/run.h"
#include "platform/expression/translate.h"

namespace zelvora {

class Expression {
 public:
  // Compiles `pattern`; nullptr when the pattern language or PCRE2 rejects
  // it.
  static std::unique_ptr<Expression> compile(std::u16string_view pattern,
                                             const ExpressionOptions& options);
  ~Expression();
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  // Searches `subject` from its start: every match when the options say
  // global, otherwise the first. After an empty match the next search
  // starts one unit further.
  RunResult run(std::u16string_view subject,
                const RunSettings& settings = RunSettings()) const;

  int group_count() const;
  const ExpressionOptions& options() const;
  // True when RE2 can take over runs of this pattern (on subjects without
  // CR when multi-line anchors are used).
  bool has_automaton() const;
  const TranslatedPattern& translation() const;

 private:
  struct Impl;
  explicit Expression(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_ENGINE_H_

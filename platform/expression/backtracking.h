// The backtracking engine: the backtracking form of a pattern compiled for
// PCRE2 (16-bit units, JIT where available), and one search at a time with
// the limits that keep it from running away.
//
// A search is made of calls over windows of start positions. Each call
// first runs with a small step limit and grows it up to the run's match
// limit, so that the steps counted (at the limit of every call) bound the
// steps taken from above while an ordinary search is counted at little more
// than it took. Between windows the caller's budget check may stop the
// search. With RE2 to move to, a search reports a limit when it has run
// away: when one attempt at a start position that reached the match limit
// goes on for more steps than kLongAttemptStepsPerUnit (backtracking.cc)
// for every unit left after it, or ends without a match (it then covered
// no distance), or when it reaches another limit. Work in proportion to the
// distance a search covers is linear, whatever its length: a lazy repeat
// that crosses megabytes of near misses to the end of a legitimate match
// stays on PCRE2. Without RE2 to move to, a search goes on with larger
// limits (and on the interpreter once the JIT's stack is full) and reports
// a limit only once the run has taken RunSettings::give_up_seconds.
#ifndef ZELVORA_PLATFORM_EXPRESSION_BACKTRACKING_H_
#define ZELVORA_PLATFORM_EXPRESSION_BACKTRACKING_H_

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/expression/run.h"
#include "platform/expression/translate.h"

namespace zelvora {

struct BacktrackingCodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// A pattern compiled for PCRE2.
struct BacktrackingCode {
  std::unique_ptr<pcre2_code, BacktrackingCodeDeleter> code;  // null: rejected
  bool jit = false;  // the JIT compiled it too
};

// PCRE2 compile options that go with the backtracking form of `pattern`.
unsigned backtracking_options(const ExpressionOptions& options,
                              const TranslatedPattern& pattern);

// Compiles the backtracking form of `pattern` with those options (and
// offset limits allowed, which the searches use); `code` is null when PCRE2
// rejects it. A pattern with a caseless backreference is left to the
// interpreter (see TranslatedPattern).
BacktrackingCode compile_backtracking(const ExpressionOptions& options,
                                      const TranslatedPattern& pattern);

// The steps a run on `subject_units` units may count on PCRE2 before it
// moves to RE2: settings.switch_steps_per_unit per unit plus
// settings.switch_steps_base, saturating.
std::uint64_t backtracking_step_budget(const RunSettings& settings,
                                       std::size_t subject_units);

// The searches of one run on PCRE2: holds the run's match data, match
// context and JIT stack, so that the searches allocate nothing.
class BacktrackingSearch {
 public:
  // `no_automaton`: the run has no RE2 to move to. A search then reports a
  // limit only once the run, begun at `run_begin`, has taken
  // settings.give_up_seconds:
  // before that, a call that reaches the run's step, depth or heap limit is
  // redone with larger ones, and one that runs out of JIT stack is redone on
  // the interpreter. `code` must outlive the search.
  BacktrackingSearch(const BacktrackingCode& code, bool no_automaton,
                     const RunSettings& settings,
                     std::chrono::steady_clock::time_point run_begin);
  ~BacktrackingSearch();
  BacktrackingSearch(const BacktrackingSearch&) = delete;
  BacktrackingSearch& operator=(const BacktrackingSearch&) = delete;

  // False when PCRE2 could not allocate what the searches need.
  bool ready() const { return data_ && context_; }

  // Seconds since the run began.
  double seconds_in_run() const;

  // One search from unit `start`, in windows of start positions; between
  // windows `over_budget` may stop it (kBudget). A match's whole span and
  // its `group_count` groups go to out[0..group_count]. Adds the steps the
  // search may have taken to report.backtracking_steps, its calls to
  // report.backtracking_calls, and those redone to
  // report.interpreter_retries and report.limits_raised.
  SearchOutcome search(std::u16string_view subject, std::size_t start,
                       int group_count, MatchSpan* out, RunReport& report,
                       const std::function<bool()>& over_budget);

  // The groups of a match whose whole span out[0] the automaton found: one
  // attempt at its start, which may take steps (and JIT stack) in
  // proportion to its length, so reading them costs about what finding the
  // match on this engine would have. The groups go to out[1..group_count];
  // false, with `out` unchanged, when the attempt reaches a limit or gives
  // another span. The call counts in report.backtracking_calls.
  bool groups_of_span(std::u16string_view subject, int group_count,
                      MatchSpan* out, RunReport& report);

 private:
  struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const;
  };
  struct ContextDeleter {
    void operator()(pcre2_match_context* context) const;
  };
  struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const;
  };

  int match_window(std::u16string_view subject, std::size_t start,
                   std::size_t window_end, RunReport& report);
  // Group `group` of the last match, which gave `rc`.
  MatchSpan span_of(int rc, int group) const;
  int long_attempt(std::u16string_view subject, std::size_t start,
                   std::size_t window_end, RunReport& report);
  // One call of PCRE2's matcher, counted in report.backtracking_calls.
  int match_once(std::u16string_view subject, std::size_t start,
                 std::uint32_t options, RunReport& report);

  const pcre2_code* code_;
  bool jit_;
  bool no_automaton_;
  double give_up_seconds_;
  std::uint64_t match_limit_;
  std::uint64_t depth_limit_;
  std::uint64_t heap_limit_kib_;
  std::chrono::steady_clock::time_point run_begin_;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
  std::unique_ptr<pcre2_match_context, ContextDeleter> context_;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack_;
  // The stack of groups_of_span, made on its first use.
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> span_stack_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_BACKTRACKING_H_

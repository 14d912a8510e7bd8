// The engine behind the expression object. A pattern is compiled once for
// two engines: PCRE2 (JIT where available) is the fast path, and RE2, whose
// automata take time linear in the subject, finishes every search that
// reaches one of PCRE2's limits (steps, depth, or the JIT's stack); the
// searches after it go back to PCRE2 until the run has spent its work
// budget there, and then the rest of the run stays on RE2. For every pattern that has an
// automaton form (see TranslatedPattern) both engines give the same matches
// and the same groups, so the switch changes only the time a run takes. A
// run without RE2 to move to (no automaton form, or multi-line anchors on a
// subject with CR) raises a search's limits as it reaches them, and fails
// only when one search has backtracked for RunSettings::give_up_seconds.
//
// Subjects are UTF-16; every index is a count of UTF-16 units, one
// character each.
#ifndef ZELVORA_PLATFORM_EXPRESSION_ENGINE_H_
#define ZELVORA_PLATFORM_EXPRESSION_ENGINE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expression_translate.h"

namespace zelvora {

// Where a match or group lies; start -1 for a group that took no part.
struct MatchSpan {
  std::int32_t start = -1;
  std::int32_t length = 0;
  bool took_part() const { return start >= 0; }
  bool operator==(const MatchSpan&) const = default;
};

// One match. Its groups lie in the span store of the RunResult that holds
// it, so they stay valid while that result does.
struct ExpressionMatch {
  MatchSpan whole;
  std::span<const MatchSpan> groups;  // group 1 first
};

enum class EngineKind { kBacktracking, kAutomaton };

// Why a run left the backtracking engine. kMatchLimit stands for every
// limit of one search: its steps, its depth, or the JIT's stack.
// kFromStart and kAfterMatches are asked for by RunSettings.
enum class SwitchReason {
  kNone,
  kMatchLimit,
  kWorkBudget,
  kFromStart,
  kAfterMatches
};

// Backtracking steps one search may take before the run moves to RE2. An
// ordinary match of the playlist pattern needs a few hundred; a hostile
// stretch needs millions.
inline constexpr std::uint32_t kDefaultMatchLimit = 100000;
// Nesting of backtracking frames one interpreted search may reach.
inline constexpr std::uint32_t kDefaultDepthLimit = 20000;

// Backtracking work a run may do, summed over its searches, before it moves
// to RE2: this many steps per unit of subject plus a fixed allowance. Each
// search stays under the match limit at every start position, but a page
// with many start positions that each run on for a long stretch can still
// cost time quadratic in the page; for a pattern RE2 can run, moving over
// changes only the time, never the matches. Work is counted in steps (an
// upper bound of those the engine took), not seconds, so which engine ends
// a run depends on the page alone, not on the speed of the machine. An
// ordinary page uses about one step per unit.
inline constexpr std::uint64_t kDefaultSwitchStepsPerUnit = 8;
inline constexpr std::uint64_t kDefaultSwitchStepsBase = 4u << 20;
// For a run RE2 cannot take over: the backtracking time of one search after
// which the run fails rather than freeze its caller. Each search has its
// own, so a run that is long only because its subject is long or its
// matches are many never fails; one whose search has truly run away does.
inline constexpr double kDefaultGiveUpSeconds = 5.0;

struct RunSettings {
  std::uint32_t match_limit = kDefaultMatchLimit;
  std::uint32_t depth_limit = kDefaultDepthLimit;
  std::uint64_t switch_steps_per_unit = kDefaultSwitchStepsPerUnit;
  std::uint64_t switch_steps_base = kDefaultSwitchStepsBase;
  double give_up_seconds = kDefaultGiveUpSeconds;
  bool automaton_from_start = false;  // run on RE2 from the first search
  // When positive and the pattern has an automaton form for the subject:
  // after this many matches on PCRE2, the rest of the run goes to RE2, as
  // after a search that reached a limit there.
  int automaton_after_matches = 0;
  bool use_jit = true;                // false: PCRE2's interpreter only
};

// Which engines a run used and what each cost.
struct RunReport {
  EngineKind final_engine = EngineKind::kBacktracking;
  bool switched = false;  // a search reached the limit or the work budget
  SwitchReason reason = SwitchReason::kNone;
  int matches_before_switch = -1;  // matches found on PCRE2 before that
  // Times the run went back to PCRE2 after a search that reached the limit
  // there was finished on RE2.
  int returns_to_backtracking = 0;
  int backtracking_searches = 0;
  int automaton_searches = 0;
  // Searches redone on the interpreter after the JIT stack ran out; only a
  // run without RE2 to move to redoes them.
  int interpreter_retries = 0;
  std::uint64_t backtracking_steps = 0;  // counted against the work budget
  double backtracking_seconds = 0;
  double automaton_seconds = 0;
};

// The matches of a run. One store holds the spans of all of them, so a run
// allocates a few buffers however many matches it finds. A result moves but
// does not copy, since its matches point into its own store.
struct RunResult {
  RunResult() = default;
  RunResult(RunResult&&) = default;
  RunResult& operator=(RunResult&&) = default;
  RunResult(const RunResult&) = delete;
  RunResult& operator=(const RunResult&) = delete;

  // False when the run failed: a search without RE2 to move to backtracked
  // past its time, or an engine reported an error. `matches` is then empty.
  bool ok = false;
  std::vector<ExpressionMatch> matches;
  RunReport report;
  // For each match in turn: its whole span, then one per group.
  std::vector<MatchSpan> spans;
};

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

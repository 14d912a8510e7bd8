// What one run of an expression is asked to do and what it gives back: the
// settings that bound the backtracking engine's work and say when a run
// moves to the automaton engine, the matches with their groups, and the
// report of which engines the run used. Every index is a count of UTF-16
// units, one character each.
#ifndef ZELVORA_PLATFORM_EXPRESSION_RUN_H_
#define ZELVORA_PLATFORM_EXPRESSION_RUN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
// Heap, in KiB, that the interpreter's frames may take in one search.
inline constexpr std::uint32_t kDefaultHeapLimitKib = 64 * 1024;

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
// The bound of one run, on both engines together: a run that has taken
// this many seconds fails (RunResult::ok false, no matches) rather than
// keep its caller, one call of the expression object, waiting any longer.
// The clock is read between searches (every few dozen) and between the
// calls of a search on PCRE2, so a run ends within one search of the
// bound; a search with RE2 to move to takes time linear in the subject.
// Without RE2 to move to, a search that runs away goes on with larger
// limits until the bound ends the run. A run that is only long is far
// below it: the 20 000-entry playlist page takes about 15 ms, and a
// million matches well under a second.
inline constexpr double kDefaultGiveUpSeconds = 10.0;

struct RunSettings {
  std::uint32_t match_limit = kDefaultMatchLimit;
  std::uint32_t depth_limit = kDefaultDepthLimit;
  std::uint32_t heap_limit_kib = kDefaultHeapLimitKib;
  std::uint64_t switch_steps_per_unit = kDefaultSwitchStepsPerUnit;
  std::uint64_t switch_steps_base = kDefaultSwitchStepsBase;
  double give_up_seconds = kDefaultGiveUpSeconds;  // the run's bound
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
  // Calls redone with a larger step, depth or heap limit than the settings
  // give; only a run without RE2 to move to raises them.
  int limits_raised = 0;
  // Calls of PCRE2's matcher: a search makes one for each window of start
  // positions and each step limit it tries there (one, for an ordinary
  // search), and reading the groups of a long match on RE2 makes one.
  int backtracking_calls = 0;
  // Attempts at one start position that went on past the match limit
  // because work in proportion to the distance they could cover is linear.
  int long_attempts = 0;
  // Long matches found on RE2 whose groups PCRE2 read on their span.
  int long_match_groups_on_backtracking = 0;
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

  // False when the run failed: it reached its bound of time
  // (RunSettings::give_up_seconds), or an engine reported an error.
  // `matches` is then empty.
  bool ok = false;
  std::vector<ExpressionMatch> matches;
  RunReport report;
  // For each match in turn: its whole span, then one per group.
  std::vector<MatchSpan> spans;
};

// How one search on either engine ended. kLimit: it reached a limit of
// the backtracking engine (steps, depth, heap or the JIT's stack); kBudget:
// the run's work budget ran out between its start positions.
enum class SearchOutcome { kFound, kNone, kLimit, kBudget, kError };

// Makes room in `result`'s span store for `more` spans past its end. The
// store doubles as it grows, and a large one takes whole huge pages: every
// page of it is touched, and on small pages each takes a fault of its own.
void reserve_spans(RunResult& result, std::size_t more);

// Lists in `result.matches` the `count` matches whose spans lie in
// `result.spans`, `groups` groups each.
void list_matches(RunResult& result, std::size_t count, int groups);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_RUN_H_

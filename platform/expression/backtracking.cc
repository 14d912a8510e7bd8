#include "platform/expression/backtracking.h"

#include <algorithm>
#include <limits>

namespace zelvora {

namespace {

using Clock = std::chrono::steady_clock;

// JIT stack: grows on demand up to a maximum. A search that needs more has
// reached the JIT's depth limit: with RE2 to move to, the run moves there;
// without, the search is redone by the interpreter, whose frames live on the
// heap. Without RE2 the maximum is large, since a linear search over a long
// line may need that much: it is only reserved address space, and pages are
// touched as the stack reaches them. In caseless mode a repeat such as
// "(.*?)" or "\s+" keeps about 8 bytes of stack for each unit it has
// passed, so an ordinary search needs a few kilobytes and one over a long
// stretch fills the stack. With RE2 to move to, the maximum is smaller: a
// search that long is already hostile, and every kilobyte the JIT fills
// before it gives up is touched for the first time, which costs as much as
// the JIT's own steps there.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 256 << 20;
constexpr PCRE2_SIZE kJitStackMaxBeforeAutomaton = 256 * 1024;
// Heap the interpreter may use for one search, in KiB, when a search
// without RE2 to move to raises the run's limit (RunSettings) as far as it
// may, and when it reads the groups of a long match.
constexpr std::uint32_t kHeapLimitMaxKib = 1024 * 1024;

// Start positions one backtracking call may try before the run checks its
// work budget.
constexpr std::size_t kStartWindow = 256;

// A backtracking call first runs with this match limit, and each time it
// reaches it runs again with kStepGrowth times as much, up to the run's
// match limit. Every call is counted at its limit, so the count bounds the
// steps taken from above while an ordinary search, a few hundred steps, is
// counted at little more than it took; the calls redone cost at most a
// third of the last one.
constexpr std::uint64_t kFirstStepLimit = 256;
constexpr std::uint64_t kStepGrowth = 4;
// Without RE2 to move to, a call that reaches the run's limits is redone
// with limits this many times larger, for as long as the search stays
// within its time; the last call may take about as long as all before it.
constexpr std::uint64_t kLongSearchGrowth = 2;
// With RE2 to move to, one attempt at one start position that reaches the
// run's match limit is let go on for this many steps for each unit between
// it and the subject's end: work in proportion to the distance it can
// cover is linear, not a runaway. An ordinary pattern takes one or two
// steps a unit over a long stretch (a lazy repeat crossing near misses).
constexpr std::uint64_t kLongAttemptStepsPerUnit = 4;
// The largest limit PCRE2 takes.
constexpr std::uint64_t kMaxLimit = std::numeric_limits<std::uint32_t>::max();

constexpr std::uint64_t kMaxSteps = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMaxSteps / b ? kMaxSteps : a * b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMaxSteps - b ? kMaxSteps : a + b;
}

}  // namespace

unsigned backtracking_options(const ExpressionOptions& options,
                              const TranslatedPattern& pattern) {
  unsigned flags = PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (pattern.uneven_alternation) flags |= PCRE2_NO_START_OPTIMIZE;
  // Case folding by Unicode simple case folding, as the automaton does; in
  // 16-bit mode without UCP PCRE2 folds only ASCII, which is all a pattern
  // without unicode_case needs, and its JIT code then scans faster.
  if (options.ignore_case) flags |= PCRE2_CASELESS;
  if (options.ignore_case && pattern.unicode_case) flags |= PCRE2_UCP;
  return flags;
}

BacktrackingCode compile_backtracking(const ExpressionOptions& options,
                                      const TranslatedPattern& pattern) {
  BacktrackingCode out;
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::u16string& source = pattern.backtracking;
  out.code.reset(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
      backtracking_options(options, pattern) | PCRE2_USE_OFFSET_LIMIT, &error,
      &offset, nullptr));
  if (out.code && !pattern.caseless_backreference) {
    out.jit = pcre2_jit_compile(out.code.get(), PCRE2_JIT_COMPLETE) == 0;
  }
  return out;
}

std::uint64_t backtracking_step_budget(const RunSettings& settings,
                                       std::size_t subject_units) {
  return saturating_add(
      saturating_multiply(settings.switch_steps_per_unit, subject_units),
      settings.switch_steps_base);
}

void BacktrackingSearch::MatchDataDeleter::operator()(
    pcre2_match_data* data) const {
  pcre2_match_data_free(data);
}

void BacktrackingSearch::ContextDeleter::operator()(
    pcre2_match_context* context) const {
  pcre2_match_context_free(context);
}

void BacktrackingSearch::JitStackDeleter::operator()(
    pcre2_jit_stack* stack) const {
  pcre2_jit_stack_free(stack);
}

BacktrackingSearch::BacktrackingSearch(const BacktrackingCode& code,
                                       bool no_automaton,
                                       const RunSettings& settings,
                                       Clock::time_point run_begin)
    : code_(code.code.get()),
      jit_(code.jit && settings.use_jit),
      no_automaton_(no_automaton),
      give_up_seconds_(settings.give_up_seconds),
      match_limit_(settings.match_limit),
      depth_limit_(settings.depth_limit),
      heap_limit_kib_(settings.heap_limit_kib),
      run_begin_(run_begin),
      data_(pcre2_match_data_create_from_pattern(code_, nullptr)),
      context_(pcre2_match_context_create(nullptr)) {
  if (jit_) {
    stack_.reset(pcre2_jit_stack_create(
        kJitStackStart,
        no_automaton ? kJitStackMax : kJitStackMaxBeforeAutomaton, nullptr));
    pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
  }
}

BacktrackingSearch::~BacktrackingSearch() = default;

double BacktrackingSearch::seconds_in_run() const {
  return std::chrono::duration<double>(Clock::now() - run_begin_).count();
}

SearchOutcome BacktrackingSearch::search(
    std::u16string_view subject, std::size_t start, int group_count,
    MatchSpan* out, RunReport& report,
    const std::function<bool()>& over_budget) {
  int rc;
  while (true) {
    std::size_t window_end = std::min(start + kStartWindow, subject.size());
    pcre2_set_offset_limit(context_.get(), window_end);
    rc = match_window(subject, start, window_end, report);
    if (rc == PCRE2_ERROR_MATCHLIMIT && !no_automaton_) {
      rc = long_attempt(subject, start, window_end, report);
    }
    if (rc != PCRE2_ERROR_NOMATCH || window_end >= subject.size()) break;
    start = window_end + 1;
    if (over_budget()) return SearchOutcome::kBudget;
  }
  if (rc == PCRE2_ERROR_NOMATCH) return SearchOutcome::kNone;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
      rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_NOMEMORY ||
      rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    return SearchOutcome::kLimit;
  }
  if (rc <= 0) return SearchOutcome::kError;
  for (int i = 0; i <= group_count; ++i) out[i] = span_of(rc, i);
  return SearchOutcome::kFound;
}

MatchSpan BacktrackingSearch::span_of(int rc, int group) const {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
  MatchSpan s;
  if (group < rc && ovector[2 * group] != PCRE2_UNSET) {
    s.start = static_cast<std::int32_t>(ovector[2 * group]);
    s.length = static_cast<std::int32_t>(ovector[2 * group + 1] -
                                         ovector[2 * group]);
  }
  return s;
}

// One call over the start positions [start, window_end], with match limits
// growing up to the run's; the result of the last call.
int BacktrackingSearch::match_window(std::u16string_view subject,
                                     std::size_t start, std::size_t window_end,
                                     RunReport& report) {
  // The interpreter applies the limit to each start position, the JIT to
  // the whole call.
  const std::uint64_t positions = window_end - start + 1;
  std::uint64_t limit = std::min(kFirstStepLimit, match_limit_);
  std::uint64_t top = match_limit_;
  std::uint64_t depth = depth_limit_;
  std::uint64_t heap = heap_limit_kib_;
  pcre2_set_depth_limit(context_.get(), static_cast<std::uint32_t>(depth));
  pcre2_set_heap_limit(context_.get(), static_cast<std::uint32_t>(heap));
  bool jit = jit_;
  while (true) {
    pcre2_set_match_limit(context_.get(), static_cast<std::uint32_t>(limit));
    const int rc = match_once(subject, start, jit ? 0 : PCRE2_NO_JIT, report);
    report.backtracking_steps = saturating_add(
        report.backtracking_steps,
        jit ? limit : saturating_multiply(limit, positions));
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && no_automaton_) {
      // The same call again on the interpreter, and the rest of this
      // window's calls there too.
      ++report.interpreter_retries;
      jit = false;
      continue;
    }
    if (rc == PCRE2_ERROR_MATCHLIMIT && limit < top) {
      limit = std::min(limit * kStepGrowth, top);
      continue;
    }
    const bool limit_reached = rc == PCRE2_ERROR_MATCHLIMIT ||
                               rc == PCRE2_ERROR_DEPTHLIMIT ||
                               rc == PCRE2_ERROR_HEAPLIMIT;
    if (!limit_reached || !no_automaton_ ||
        seconds_in_run() >= give_up_seconds_) {
      return rc;
    }
    // No RE2 to finish the run: the search goes on with larger limits.
    if (rc == PCRE2_ERROR_MATCHLIMIT) {
      if (top >= kMaxLimit) return rc;
      top = limit = std::min(top * kLongSearchGrowth, kMaxLimit);
    } else if (rc == PCRE2_ERROR_DEPTHLIMIT) {
      if (depth >= kMaxLimit) return rc;
      depth = std::min(depth * kLongSearchGrowth, kMaxLimit);
      pcre2_set_depth_limit(context_.get(), static_cast<std::uint32_t>(depth));
    } else {
      if (heap >= kHeapLimitMaxKib) return rc;
      heap =
          std::min<std::uint64_t>(heap * kLongSearchGrowth, kHeapLimitMaxKib);
      pcre2_set_heap_limit(context_.get(), static_cast<std::uint32_t>(heap));
    }
    ++report.limits_raised;
  }
}

bool BacktrackingSearch::groups_of_span(std::u16string_view subject,
                                        int group_count, MatchSpan* out,
                                        RunReport& report) {
  const MatchSpan whole = out[0];
  if (jit_ && !span_stack_) {
    span_stack_.reset(
        pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (!span_stack_) return false;
  }
  const std::uint64_t limit = std::min(
      saturating_add(
          saturating_multiply(kLongAttemptStepsPerUnit, whole.length),
          match_limit_),
      kMaxLimit);
  pcre2_set_offset_limit(context_.get(), whole.start);
  pcre2_set_match_limit(context_.get(), static_cast<std::uint32_t>(limit));
  pcre2_set_depth_limit(context_.get(), static_cast<std::uint32_t>(std::min(
      saturating_add(whole.length, depth_limit_), kMaxLimit)));
  pcre2_set_heap_limit(context_.get(), kHeapLimitMaxKib);
  if (jit_) pcre2_jit_stack_assign(context_.get(), nullptr, span_stack_.get());
  const int rc =
      match_once(subject, whole.start, jit_ ? 0 : PCRE2_NO_JIT, report);
  if (jit_) pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
  // Not counted against the run's work budget: this is part of the
  // automaton's search, and linear in the match.
  if (rc <= 0 || span_of(rc, 0) != whole) return false;
  for (int i = 1; i <= group_count; ++i) out[i] = span_of(rc, i);
  return true;
}

// The window [start, window_end] reached the match limit: its start
// positions again one at a time, to find the one attempt that took the
// steps, which may then take steps in proportion to the units left after
// it. A long attempt that ends without a match has covered no distance:
// that is a runaway, reported as the match limit.
int BacktrackingSearch::long_attempt(std::u16string_view subject,
                                     std::size_t start, std::size_t window_end,
                                     RunReport& report) {
  for (std::size_t at = start; at <= window_end; ++at) {
    pcre2_set_offset_limit(context_.get(), at);
    int rc = match_window(subject, at, at, report);
    if (rc == PCRE2_ERROR_NOMATCH) continue;
    if (rc != PCRE2_ERROR_MATCHLIMIT) return rc;
    const std::uint64_t limit = std::min(
        saturating_add(
            saturating_multiply(kLongAttemptStepsPerUnit, subject.size() - at),
            match_limit_),
        kMaxLimit);
    pcre2_set_match_limit(context_.get(), static_cast<std::uint32_t>(limit));
    rc = match_once(subject, at, jit_ ? 0 : PCRE2_NO_JIT, report);
    report.backtracking_steps = saturating_add(report.backtracking_steps, limit);
    ++report.long_attempts;
    return rc == PCRE2_ERROR_NOMATCH ? PCRE2_ERROR_MATCHLIMIT : rc;
  }
  pcre2_set_offset_limit(context_.get(), window_end);
  return PCRE2_ERROR_NOMATCH;
}

int BacktrackingSearch::match_once(std::u16string_view subject,
                                   std::size_t start, std::uint32_t options,
                                   RunReport& report) {
  ++report.backtracking_calls;
  return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                     subject.size(), start, options, data_.get(),
                     context_.get());
}

}  // namespace zelvora

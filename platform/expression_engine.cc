#include "platform/expression_engine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "base/huge_pages.h"

namespace zelvora {

namespace {

using Clock = std::chrono::steady_clock;

// JIT stack: grows on demand up to a maximum. A search that needs more has
// reached the JIT's depth limit: with RE2 to move to, the run moves there;
// without, the search is redone by the interpreter, whose frames live on the
// heap. Without RE2 the maximum is large, since a linear search over a long
// line may need that much: it is only reserved address space, and pages are
// touched as the stack reaches them. In caseless mode a repeat such as "(.*?)" or "\s+" keeps about 8
// bytes of stack for each unit it has passed, so an ordinary search needs a
// few kilobytes and one over a long stretch fills the stack. With RE2 to
// move to, the maximum is smaller: a search that long is already hostile,
// and every kilobyte the JIT fills before it gives up is touched for the
// first time, which costs as much as the JIT's own steps there.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 256 << 20;
constexpr PCRE2_SIZE kJitStackMaxBeforeAutomaton = 256 * 1024;
// Heap the interpreter may use for one search, in KiB; a search without RE2
// to move to may raise it up to the maximum.
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::uint32_t kHeapLimitMaxKib = 1024 * 1024;
// Memory RE2 may use for its automata.
constexpr std::int64_t kAutomatonMemory = 64 << 20;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr std::uint64_t kMaxSteps = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMaxSteps / b ? kMaxSteps : a * b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMaxSteps - b ? kMaxSteps : a + b;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Bytes of the UTF-8 sequence that begins with `lead`.
std::size_t utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Units between two checkpoints of an AutomatonSubject's offset table.
constexpr std::size_t kCheckpointUnits = 64;

// The subject as RE2 reads it: UTF-8, one code point per UTF-16 unit. Byte
// offsets and units convert through a table of every kCheckpointUnits-th
// unit's offset and a short walk from there; an ASCII subject needs none.
class AutomatonSubject {
 public:
  explicit AutomatonSubject(std::u16string_view subject) {
    std::size_t bytes = 0;
    for (char16_t unit : subject) {
      bytes += unit < 0x80 ? 1 : utf8_length_of(unit);
    }
    ascii_ = bytes == subject.size();
    // A hostile page of megabytes moves here: its copy takes huge pages.
    reserve_for_huge_pages(utf8_, bytes);
    if (ascii_) {
      utf8_.resize(bytes);
      std::copy(subject.begin(), subject.end(), utf8_.begin());
      return;
    }
    checkpoints_.reserve(subject.size() / kCheckpointUnits + 1);
    for (std::size_t i = 0; i < subject.size(); ++i) {
      if (i % kCheckpointUnits == 0) {
        checkpoints_.push_back(static_cast<std::uint32_t>(utf8_.size()));
      }
      const char16_t unit = subject[i];
      if (unit < 0x80) {
        utf8_.push_back(static_cast<char>(unit));
      } else {
        append_utf8(utf8_, automaton_code_point(unit));
      }
    }
  }

  const std::string& utf8() const { return utf8_; }

  // Byte offset of unit `unit` (the end for the unit count).
  std::size_t byte_at(std::size_t unit) const {
    if (ascii_) return unit;
    const std::size_t k = unit / kCheckpointUnits;
    if (k >= checkpoints_.size()) return utf8_.size();
    std::size_t byte = checkpoints_[k];
    for (std::size_t i = k * kCheckpointUnits; i < unit; ++i) {
      byte += utf8_length(utf8_[byte]);
    }
    return byte;
  }

  // Unit that begins at byte offset `byte`, a code point boundary.
  std::int32_t unit_at(std::size_t byte) const {
    if (ascii_) return static_cast<std::int32_t>(byte);
    auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), byte);
    const std::size_t k = static_cast<std::size_t>(it - checkpoints_.begin()) - 1;
    std::size_t unit = k * kCheckpointUnits;
    for (std::size_t at = checkpoints_[k]; at < byte;
         at += utf8_length(utf8_[at])) {
      ++unit;
    }
    return static_cast<std::int32_t>(unit);
  }

 private:
  static std::size_t utf8_length_of(char16_t unit) {
    const char32_t c = automaton_code_point(unit);
    return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }

  std::string utf8_;
  std::vector<std::uint32_t> checkpoints_;
  bool ascii_ = false;
};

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

enum class Outcome { kFound, kNone, kLimit, kBudget, kError };

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct ContextDeleter {
  void operator()(pcre2_match_context* context) const {
    pcre2_match_context_free(context);
  }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

}  // namespace

struct Expression::Impl {
  ExpressionOptions options;
  TranslatedPattern translation;
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  bool jit = false;
  std::unique_ptr<re2::RE2> automaton;
};

namespace {

// Per-run state of the backtracking engine.
class BacktrackingSearch {
 public:
  // `no_automaton`: the run has no RE2 to move to. A search then reports a
  // limit only after it has backtracked for settings.give_up_seconds:
  // before that, a call that reaches the run's step, depth or heap limit is
  // redone with larger ones, and one that runs out of JIT stack is redone on
  // the interpreter.
  BacktrackingSearch(const pcre2_code* code, bool jit, bool no_automaton,
                     const RunSettings& settings)
      : code_(code),
        jit_(jit && settings.use_jit),
        no_automaton_(no_automaton),
        give_up_seconds_(settings.give_up_seconds),
        match_limit_(settings.match_limit),
        depth_limit_(settings.depth_limit),
        data_(pcre2_match_data_create_from_pattern(code, nullptr)),
        context_(pcre2_match_context_create(nullptr)) {
    if (jit_) {
      stack_.reset(pcre2_jit_stack_create(
          kJitStackStart,
          no_automaton ? kJitStackMax : kJitStackMaxBeforeAutomaton,
          nullptr));
      pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
    }
  }

  bool ready() const { return data_ && context_; }

  // Seconds since the current search began; for a run without RE2 only.
  double seconds_in_search() const { return seconds_since(search_begin_); }

  // One search from `start`, in windows of start positions; between windows
  // `over_budget` may stop it. A match's whole span and its `group_count`
  // groups go to out[0..group_count]. Adds the steps it may have taken to
  // report.backtracking_steps.
  template <typename OverBudget>
  Outcome search(std::u16string_view subject, std::size_t start,
                 int group_count, MatchSpan* out, RunReport& report,
                 OverBudget over_budget) {
    // Only a search without RE2 to move to is timed: a clock read costs as
    // much as a tenth of an ordinary search.
    if (no_automaton_) search_begin_ = Clock::now();
    int rc;
    while (true) {
      std::size_t window_end = std::min(start + kStartWindow, subject.size());
      pcre2_set_offset_limit(context_.get(), window_end);
      rc = match_window(subject, start, window_end, report);
      if (rc != PCRE2_ERROR_NOMATCH || window_end >= subject.size()) break;
      start = window_end + 1;
      if (over_budget()) return Outcome::kBudget;
    }
    if (rc == PCRE2_ERROR_NOMATCH) return Outcome::kNone;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
        rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_NOMEMORY ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      return Outcome::kLimit;
    }
    if (rc <= 0) return Outcome::kError;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
    auto span = [&](int i) {
      MatchSpan s;
      if (i < rc && ovector[2 * i] != PCRE2_UNSET) {
        s.start = static_cast<std::int32_t>(ovector[2 * i]);
        s.length =
            static_cast<std::int32_t>(ovector[2 * i + 1] - ovector[2 * i]);
      }
      return s;
    };
    for (int i = 0; i <= group_count; ++i) out[i] = span(i);
    return Outcome::kFound;
  }

 private:
  // One call over the start positions [start, window_end], with match
  // limits growing up to the run's; the result of the last call.
  int match_window(std::u16string_view subject, std::size_t start,
                   std::size_t window_end, RunReport& report) {
    // The interpreter applies the limit to each start position, the JIT to
    // the whole call.
    const std::uint64_t positions = window_end - start + 1;
    std::uint64_t limit = std::min(kFirstStepLimit, match_limit_);
    std::uint64_t top = match_limit_;
    std::uint64_t depth = depth_limit_;
    std::uint64_t heap = kHeapLimitKib;
    pcre2_set_depth_limit(context_.get(), static_cast<std::uint32_t>(depth));
    pcre2_set_heap_limit(context_.get(), static_cast<std::uint32_t>(heap));
    bool jit = jit_;
    while (true) {
      pcre2_set_match_limit(context_.get(), static_cast<std::uint32_t>(limit));
      const int rc = match_once(subject, start, jit ? 0 : PCRE2_NO_JIT);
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
          seconds_in_search() > give_up_seconds_) {
        return rc;
      }
      // No RE2 to finish the run: the search goes on with larger limits.
      if (rc == PCRE2_ERROR_MATCHLIMIT) {
        if (top >= kMaxLimit) return rc;
        top = limit = std::min(top * kLongSearchGrowth, kMaxLimit);
      } else if (rc == PCRE2_ERROR_DEPTHLIMIT) {
        if (depth >= kMaxLimit) return rc;
        depth = std::min(depth * kLongSearchGrowth, kMaxLimit);
        pcre2_set_depth_limit(context_.get(),
                              static_cast<std::uint32_t>(depth));
      } else {
        if (heap >= kHeapLimitMaxKib) return rc;
        heap = std::min<std::uint64_t>(heap * kLongSearchGrowth,
                                       kHeapLimitMaxKib);
        pcre2_set_heap_limit(context_.get(), static_cast<std::uint32_t>(heap));
      }
    }
  }

  static constexpr std::uint64_t kMaxLimit =
      std::numeric_limits<std::uint32_t>::max();

  int match_once(std::u16string_view subject, std::size_t start,
                 std::uint32_t options) {
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                       subject.size(), start, options, data_.get(),
                       context_.get());
  }

  const pcre2_code* code_;
  bool jit_;
  bool no_automaton_;
  double give_up_seconds_;
  std::uint64_t match_limit_;
  std::uint64_t depth_limit_;
  Clock::time_point search_begin_;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
  std::unique_ptr<pcre2_match_context, ContextDeleter> context_;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack_;
};

bool inside_character(const std::string& utf8, std::size_t byte) {
  return byte < utf8.size() &&
         (static_cast<unsigned char>(utf8[byte]) & 0xC0) == 0x80;
}

// One search on RE2 from `start_unit`; a match goes to out[0..group_count]
// as in BacktrackingSearch::search.
Outcome search_automaton(const re2::RE2& re, const AutomatonSubject& subject,
                         std::size_t start_unit, int group_count,
                         MatchSpan* out) {
  std::vector<re2::StringPiece> groups(group_count + 1);
  const std::string& utf8 = subject.utf8();
  re2::StringPiece text(utf8);
  std::size_t from = subject.byte_at(start_unit);
  while (true) {
    if (!re.Match(text, from, utf8.size(), re2::RE2::UNANCHORED,
                  groups.data(), static_cast<int>(groups.size()))) {
      return Outcome::kNone;
    }
    // RE2 steps through bytes, and an empty "\B" holds between two bytes
    // of one character. A match there is no match of the pattern, and none
    // starts earlier: search again from the next character.
    std::size_t begin = groups[0].data() - utf8.data();
    if (!inside_character(utf8, begin)) break;
    while (inside_character(utf8, begin)) ++begin;
    from = begin;
  }
  auto span = [&](const re2::StringPiece& piece) {
    MatchSpan s;
    if (piece.data() != nullptr) {
      std::size_t begin = piece.data() - subject.utf8().data();
      s.start = subject.unit_at(begin);
      s.length = subject.unit_at(begin + piece.size()) - s.start;
    }
    return s;
  };
  for (int i = 0; i <= group_count; ++i) out[i] = span(groups[i]);
  return Outcome::kFound;
}

// Makes room for `more` spans past the end of `spans`. The store doubles as
// it grows, and a large one takes whole huge pages: every page of it is
// touched, and on small pages each takes a fault of its own.
void reserve_spans(std::vector<MatchSpan>& spans, std::size_t more) {
  if (spans.capacity() - spans.size() >= more) return;
  constexpr std::size_t kFirstCapacity = 64;
  const std::size_t wanted = std::max(
      {spans.size() + more, 2 * spans.capacity(), kFirstCapacity});
  std::vector<MatchSpan> bigger;
  reserve_for_huge_pages(bigger, wanted);
  bigger.assign(spans.begin(), spans.end());
  spans.swap(bigger);
}

// Lists the `count` matches whose spans lie in `spans`, `groups` groups
// each, in `matches`.
void list_matches(const std::vector<MatchSpan>& spans, std::size_t count,
                  int groups, std::vector<ExpressionMatch>& matches) {
  const std::size_t width = static_cast<std::size_t>(groups) + 1;
  reserve_for_huge_pages(matches, count);
  for (std::size_t k = 0; k < count; ++k) {
    const MatchSpan* first = spans.data() + k * width;
    matches.push_back(
        {first[0], std::span<const MatchSpan>(first + 1, width - 1)});
  }
}

}  // namespace

Expression::Expression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(
    std::u16string_view pattern, const ExpressionOptions& options) {
  std::optional<TranslatedPattern> translation =
      translate_pattern(pattern, options);
  if (!translation) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::u16string& source = translation->backtracking;
  impl->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()),
                                 source.size(),
                                 backtracking_options(options, *translation) |
                                     PCRE2_USE_OFFSET_LIMIT,
                                 &error, &offset, nullptr));
  if (!impl->code) return nullptr;
  impl->jit = pcre2_jit_compile(impl->code.get(), PCRE2_JIT_COMPLETE) == 0;
  if (translation->automaton) {
    re2::RE2::Options re_options;
    re_options.set_encoding(re2::RE2::Options::EncodingUTF8);
    re_options.set_longest_match(false);
    re_options.set_case_sensitive(!options.ignore_case);
    re_options.set_never_nl(false);
    re_options.set_dot_nl(false);
    re_options.set_log_errors(false);
    re_options.set_max_mem(kAutomatonMemory);
    auto re = std::make_unique<re2::RE2>(*translation->automaton, re_options);
    if (re->ok() && re->NumberOfCapturingGroups() == translation->group_count) {
      impl->automaton = std::move(re);
    }
  }
  impl->translation = std::move(*translation);
  return std::unique_ptr<Expression>(new Expression(std::move(impl)));
}

int Expression::group_count() const { return impl_->translation.group_count; }

const ExpressionOptions& Expression::options() const { return impl_->options; }

bool Expression::has_automaton() const { return impl_->automaton != nullptr; }

const TranslatedPattern& Expression::translation() const {
  return impl_->translation;
}

RunResult Expression::run(std::u16string_view subject,
                          const RunSettings& settings) const {
  RunResult result;
  RunReport& report = result.report;
  const int groups = group_count();
  // Each match takes `width` spans of the store: whole, then its groups.
  const std::size_t width = static_cast<std::size_t>(groups) + 1;
  std::vector<MatchSpan>& spans = result.spans;
  std::size_t found = 0;
  const bool automaton_fits =
      impl_->automaton != nullptr &&
      (!impl_->translation.line_anchors ||
       subject.find(u'\r') == std::u16string_view::npos);

  // With RE2 to move to, running out of JIT stack ends the fast path: the
  // interpreter would go on from there at many times the JIT's cost per
  // step, on a stretch that is already known to be long.
  BacktrackingSearch backtracking(impl_->code.get(), impl_->jit,
                                  !automaton_fits, settings);
  if (!backtracking.ready()) return result;
  // Each engine's part is timed by stretches of searches on it, not search
  // by search.
  const Clock::time_point run_begin = Clock::now();
  Clock::time_point stretch_begin = run_begin;
  std::optional<AutomatonSubject> automaton_subject;
  bool on_automaton = false;      // the next search runs on RE2
  bool automaton_for_good = false;  // and so do all after it
  auto close_stretch = [&]() {
    const Clock::time_point now = Clock::now();
    const double seconds =
        std::chrono::duration<double>(now - stretch_begin).count();
    (on_automaton ? report.automaton_seconds : report.backtracking_seconds) +=
        seconds;
    stretch_begin = now;
  };
  // Moves the next search to RE2, and every search after it when
  // `for_good`; false when RE2 cannot take this run.
  auto move_to_automaton = [&](SwitchReason reason, bool for_good) {
    if (!automaton_fits) return false;
    automaton_for_good = automaton_for_good || for_good;
    if (on_automaton) return true;
    close_stretch();
    on_automaton = true;
    if (!automaton_subject) automaton_subject.emplace(subject);
    report.final_engine = EngineKind::kAutomaton;
    if (report.reason == SwitchReason::kNone) {
      report.switched = reason != SwitchReason::kFromStart;
      report.reason = reason;
      report.matches_before_switch = static_cast<int>(found);
    }
    return true;
  };
  auto back_to_backtracking = [&]() {
    close_stretch();
    on_automaton = false;
    report.final_engine = EngineKind::kBacktracking;
    ++report.returns_to_backtracking;
  };
  auto finish = [&](bool ok) {
    result.ok = ok;
    spans.resize(ok ? found * width : 0);
    if (ok) list_matches(spans, found, groups, result.matches);
    close_stretch();
    return std::move(result);
  };
  if (settings.automaton_from_start &&
      !move_to_automaton(SwitchReason::kFromStart, true)) {
    return finish(false);
  }
  // With RE2 to move to, the budget is the run's work; without, each
  // search's time, since the run then fails rather than change engines, and
  // a run that is long only because its subject is long or its matches many
  // must not fail.
  const std::uint64_t step_budget =
      saturating_add(saturating_multiply(settings.switch_steps_per_unit,
                                         subject.size()),
                     settings.switch_steps_base);
  auto over_budget = [&]() {
    if (automaton_fits) return report.backtracking_steps > step_budget;
    return backtracking.seconds_in_search() > settings.give_up_seconds;
  };

  std::size_t start = 0;
  while (start <= subject.size()) {
    // The next match's spans go straight to the end of the store.
    reserve_spans(spans, width);
    spans.resize((found + 1) * width);
    MatchSpan* const match = spans.data() + found * width;
    Outcome outcome;
    if (on_automaton) {
      ++report.automaton_searches;
      outcome = search_automaton(*impl_->automaton, *automaton_subject, start,
                                 groups, match);
      // A search moved to RE2 because it alone reached the limit: the
      // searches after it go back to PCRE2 while the run's budget lasts.
      if (outcome == Outcome::kFound && !automaton_for_good) {
        back_to_backtracking();
      }
    } else {
      ++report.backtracking_searches;
      outcome = backtracking.search(subject, start, groups, match, report,
                                    over_budget);
      if (outcome == Outcome::kFound && over_budget()) {
        // The match stands; the searches after it run on RE2.
        const bool first = report.reason == SwitchReason::kNone;
        if (move_to_automaton(SwitchReason::kWorkBudget, true) && first) {
          report.matches_before_switch += 1;
        }
      } else if (outcome == Outcome::kLimit || outcome == Outcome::kBudget) {
        // The run's budget spent, the rest of the run goes to RE2; one
        // search at its limit, only that search.
        const bool spent = outcome == Outcome::kBudget || over_budget();
        SwitchReason reason = outcome == Outcome::kLimit
                                  ? SwitchReason::kMatchLimit
                                  : SwitchReason::kWorkBudget;
        if (!move_to_automaton(reason, spent)) {
          return finish(false);  // no linear engine to finish the run
        }
        continue;  // the same search again, on RE2
      }
    }
    if (outcome != Outcome::kFound) return finish(outcome == Outcome::kNone);
    ++found;
    if (!on_automaton &&
        found == static_cast<std::size_t>(settings.automaton_after_matches)) {
      move_to_automaton(SwitchReason::kAfterMatches, true);
    }
    const MatchSpan whole = match[0];
    if (!impl_->options.global) break;
    const std::size_t end = whole.start + whole.length;
    start = whole.length > 0 ? end : end + 1;
  }
  return finish(true);
}

}  // namespace zelvora

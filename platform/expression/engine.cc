#include "platform/expression/engine.h"

#include <chrono>
#include <functional>
#include <optional>

#include "platform/expression/automaton.h"
#include "platform/expression/backtracking.h"
#include "platform/expression/subject.h"

namespace zelvora {

namespace {

// A match at least this long on RE2 has its groups read by PCRE2 on its
// span: RE2 reads the groups of a long match with its NFA, many times
// slower per unit than either engine's search. A shorter one keeps RE2's
// groups, which its bit-state engine reads as fast, and so the two engines
// stay checked against each other wherever the tests compare them.
constexpr std::int32_t kLongMatchUnits = 4096;

// Searches between two reads of the clock that bounds the run's time; the
// first search reads it too. A read costs about a tenth of an ordinary
// search.
constexpr int kSearchesPerClockRead = 64;

}  // namespace

struct Expression::Impl {
  ExpressionOptions options;
  TranslatedPattern translation;
  BacktrackingCode backtracking;
  std::unique_ptr<re2::RE2> automaton;  // null: no automaton form
};

Expression::Expression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(
    std::u16string_view pattern, const ExpressionOptions& options) {
  std::optional<TranslatedPattern> translation =
      translate_pattern(pattern, options);
  if (!translation) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->backtracking = compile_backtracking(options, *translation);
  if (!impl->backtracking.code) return nullptr;
  impl->automaton = compile_automaton(options, *translation);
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
  using Clock = std::chrono::steady_clock;
  const Clock::time_point run_begin = Clock::now();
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
  BacktrackingSearch backtracking(impl_->backtracking, !automaton_fits,
                                  settings, run_begin);
  if (!backtracking.ready()) return result;
  // Each engine's part is timed by stretches of searches on it, not search
  // by search.
  Clock::time_point stretch_begin = Clock::now();
  std::optional<AutomatonSubject> automaton_subject;
  bool on_automaton = false;        // the next search runs on RE2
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
    if (ok) list_matches(result, found, groups);
    close_stretch();
    return std::move(result);
  };
  if (settings.automaton_from_start &&
      !move_to_automaton(SwitchReason::kFromStart, true)) {
    return finish(false);
  }
  // With RE2 to move to, the budget is the run's work on PCRE2; without,
  // the run's time, since the run then fails rather than change engines.
  const std::uint64_t step_budget =
      backtracking_step_budget(settings, subject.size());
  const std::function<bool()> over_budget = [&]() {
    if (automaton_fits) return report.backtracking_steps > step_budget;
    return backtracking.seconds_in_run() >= settings.give_up_seconds;
  };
  int searches = 0;

  std::size_t start = 0;
  while (start <= subject.size()) {
    if (searches++ % kSearchesPerClockRead == 0 &&
        backtracking.seconds_in_run() >= settings.give_up_seconds) {
      return finish(false);  // the run's time is spent
    }
    // The next match's spans go straight to the end of the store.
    reserve_spans(result, width);
    spans.resize((found + 1) * width);
    MatchSpan* const match = spans.data() + found * width;
    SearchOutcome outcome;
    if (on_automaton) {
      ++report.automaton_searches;
      // Encoded once, from the first search on RE2: the searches after it
      // start further on.
      if (!automaton_subject) automaton_subject.emplace(subject, start);
      outcome = find_automaton_match(*impl_->automaton, *automaton_subject,
                                     start, match[0]);
      if (outcome == SearchOutcome::kFound && groups > 0) {
        if (match[0].length >= kLongMatchUnits &&
            backtracking.groups_of_span(subject, groups, match, report)) {
          ++report.long_match_groups_on_backtracking;
        } else {
          automaton_groups(*impl_->automaton, *automaton_subject, match[0],
                           groups, match);
        }
      }
      // A search moved to RE2 because it alone reached the limit: the
      // searches after it go back to PCRE2 while the run's budget lasts.
      if (outcome == SearchOutcome::kFound && !automaton_for_good) {
        back_to_backtracking();
      }
    } else {
      ++report.backtracking_searches;
      outcome = backtracking.search(subject, start, groups, match, report,
                                    over_budget);
      if (outcome == SearchOutcome::kFound && over_budget()) {
        // The match stands; the searches after it run on RE2.
        const bool first = report.reason == SwitchReason::kNone;
        if (move_to_automaton(SwitchReason::kWorkBudget, true) && first) {
          report.matches_before_switch += 1;
        }
      } else if (outcome == SearchOutcome::kLimit ||
                 outcome == SearchOutcome::kBudget) {
        // The run's budget spent, the rest of the run goes to RE2; one
        // search at its limit, only that search.
        const bool spent =
            outcome == SearchOutcome::kBudget || over_budget();
        SwitchReason reason = outcome == SearchOutcome::kLimit
                                  ? SwitchReason::kMatchLimit
                                  : SwitchReason::kWorkBudget;
        if (!move_to_automaton(reason, spent)) {
          return finish(false);  // no linear engine to finish the run
        }
        continue;  // the same search again, on RE2
      }
    }
    if (outcome != SearchOutcome::kFound) {
      return finish(outcome == SearchOutcome::kNone);
    }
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

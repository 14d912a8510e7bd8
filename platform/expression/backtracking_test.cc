#include "platform/expression/backtracking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/expression/engine.h"
#include "tests/support/expression_testing.h"

namespace zelvora {
namespace {

// A search that has truly run away (here some 2^30 steps) without RE2 to
// move to fails the run once it has backtracked past its time.
TEST(ExpressionBacktracking, RunawayWithoutAutomatonFailsTheRun) {
  std::u16string page = std::u16string(30, u'a') + u"bc";
  auto e = Expression::compile(u"(a+)+\\1c", {false, false, true});
  RunSettings small;
  small.match_limit = 1000;
  small.give_up_seconds = 0.05;
  RunResult r = e->run(page, small);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.matches.empty());
}

// Without RE2 to move to (here a back-reference, which in caseless mode
// only the interpreter runs), a search whose backtracking frames outgrow
// the interpreter's heap limit is redone with more heap and finds its
// matches. The repeat nests one frame of a few hundred bytes per unit, so
// 20 000 units need several times the 1 MiB allowed here. With the step
// and depth limits out of reach, the heap is the only limit raised.
TEST(ExpressionBacktracking, SearchThatOutgrowsTheHeapLimitGetsMore) {
  constexpr int kUnits = 20000;
  const std::u16string subject =
      u"x" + std::u16string(kUnits, u'a') + u"c xaXc";
  auto e = Expression::compile(u"(x)(?:a|\\1)*c", {true, false, true});
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(e->has_automaton());
  RunSettings small_heap;
  small_heap.match_limit = std::numeric_limits<std::uint32_t>::max();
  small_heap.depth_limit = std::numeric_limits<std::uint32_t>::max();
  small_heap.heap_limit_kib = 1024;
  RunResult r = e->run(subject, small_heap);
  ASSERT_TRUE(r.ok);
  const std::vector<std::vector<std::pair<int, int>>> expected = {
      {{0, kUnits + 2}, {0, 1}}, {{kUnits + 3, 4}, {kUnits + 3, 1}}};
  EXPECT_EQ(spans(r), expected);
  EXPECT_GE(r.report.limits_raised, 1);
  EXPECT_EQ(r.report.final_engine, EngineKind::kBacktracking);
}

// An ordinary search is one call of PCRE2's matcher, on the JIT or the
// interpreter: nothing is searched twice. (The interpreter is taken here
// where it is the only engine: with RE2 to move to, a run on it counts
// its steps at the limit of every start position and soon moves.)
TEST(ExpressionBacktracking, AnOrdinarySearchIsOneCall) {
  std::u16string pairs;
  for (int i = 0; i < 200; ++i) {
    pairs += u"k" + ascii(std::to_string(i % 10)) + u"=v" +
             ascii(std::to_string(i % 7)) + u";";
  }
  struct Case {
    const char* name;
    std::u16string pattern;
    ExpressionOptions options;
    std::size_t matches;
  };
  const ExpressionOptions g{false, false, true}, gi{true, false, true},
      first{false, false, false};
  const std::vector<Case> cases = {
      {"jit", u"k(\\d)=v(\\d);", g, 200},
      {"first match only", u"k(\\d)=v(\\d);", first, 1},
      {"back-reference on the jit", u"(v)\\1?\\d", g, 200},
      // Left to the interpreter, which PCRE2 asks for a caseless one.
      {"caseless back-reference", u"(K)\\1?\\d", gi, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Expression::compile(c.pattern, c.options);
    ASSERT_NE(e, nullptr);
    RunResult r = e->run(pairs);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.matches.size(), c.matches);
    // Each match is one search, and a global run's last finds none.
    const int searches =
        static_cast<int>(c.matches) + (c.options.global ? 1 : 0);
    EXPECT_EQ(r.report.backtracking_searches, searches);
    EXPECT_EQ(r.report.backtracking_calls, searches);
    EXPECT_EQ(r.report.limits_raised, 0);
    EXPECT_FALSE(r.report.switched);
  }
}

// A lazy repeat over a long stretch fills the JIT's stack (caseless, it
// keeps a backtracking point for every unit). With RE2 to move to, the
// search goes there at once instead of being redone, far more slowly, on
// the interpreter; without, the JIT's stack may grow far larger and the
// search finds the match there.
TEST(ExpressionBacktracking, SearchThatFillsTheJitStack) {
  const std::u16string page =
      u"<" + std::u16string(200000, u'x') + u">" + std::u16string(50, u'x');
  struct Case {
    const char* pattern;
    bool has_automaton;
  };
  const std::vector<Case> cases = {{"<(.*?)>", true}, {"(<)(.*?)>\\1?", false}};
  for (const Case& c : cases) {
    auto e = Expression::compile(ascii(c.pattern), {true, false, true});
    ASSERT_EQ(e->has_automaton(), c.has_automaton) << c.pattern;
    RunSettings deep;
    deep.match_limit = 1000000;
    deep.depth_limit = 1000000;
    RunResult r = e->run(page, deep);
    ASSERT_TRUE(r.ok) << c.pattern;
    ASSERT_EQ(r.matches.size(), 1u) << c.pattern;
    EXPECT_EQ(r.matches[0].whole.start, 0) << c.pattern;
    EXPECT_EQ(r.matches[0].whole.length, 200002) << c.pattern;
    if (c.has_automaton) {
      EXPECT_EQ(r.report.reason, SwitchReason::kMatchLimit);
      EXPECT_EQ(r.report.interpreter_retries, 0);
    } else {
      EXPECT_EQ(r.report.final_engine, EngineKind::kBacktracking);
    }
  }
}

// Runs without automaton form (a backreference, a look-ahead, multi-line
// anchors on a subject with CR) whose work is merely long: one long match
// over a line of a million characters, or a million cheap matches. Each
// search reaches the limits sized for the fast path; with no RE2 to move to
// it goes on with larger ones, and the run succeeds.
TEST(ExpressionBacktracking, LongRunsWithoutAutomatonSucceed) {
  constexpr int kLine = 1000000;
  const std::u16string line(kLine, u'x');
  const std::u16string quoted = u"\"" + line + u"\",";
  const std::u16string crlf = line + u"\r\nend";
  struct Case {
    std::u16string pattern, subject;
    ExpressionOptions options;
    std::size_t matches;
    std::pair<int, int> last;  // the last match
  };
  const ExpressionOptions gi{true, false, true}, gim{true, true, true};
  const std::vector<Case> cases = {
      {u"([\"'])(.*?)\\1", quoted, gi, 1, {0, kLine + 2}},
      {u"\"([\\s\\S]*?)\"(?=,)", quoted, gi, 1, {0, kLine + 2}},
      {u"\"(?!,)(.*)\"", quoted, gi, 1, {0, kLine + 2}},
      {u"^(.*?)$", crlf, gim, 3, {kLine + 2, 3}},
      {u"^\\s*(\\S+?)\\s*$", crlf, gim, 2, {kLine + 1, 4}},
      {u"x(?=x)", line, gi, kLine - 1, {kLine - 2, 1}},
      {u"(x)\\1", line, gi, kLine / 2, {kLine - 2, 2}},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.pattern, c.options);
    ASSERT_NE(e, nullptr);
    const std::string name(c.pattern.begin(), c.pattern.end());
    RunResult r = e->run(c.subject);
    ASSERT_TRUE(r.ok) << name;
    EXPECT_EQ(r.report.final_engine, EngineKind::kBacktracking) << name;
    ASSERT_EQ(r.matches.size(), c.matches) << name;
    EXPECT_EQ(std::make_pair(r.matches.back().whole.start,
                             r.matches.back().whole.length),
              c.last)
        << name;
  }
}

// Searches whose work is long but linear in the distance they cover: a
// lazy repeat that crosses tens of thousands of near misses to the end of a
// legitimate match, a lazy group over a long line, a literal's near
// misses. They must stay on the fast path, however far they go,
// and list what RE2 lists.
TEST(ExpressionBacktracking, LinearWorkIsNeverTakenForARunaway) {
  std::u16string near_misses;
  for (int i = 0; i < 30000; ++i) {
    near_misses += u"  <div class=\"column3 nowrap\">x</div>\r\n";
  }
  const std::u16string long_entry =
      u"<input value=\"long\" name=\"t\" />\r\n" + near_misses +
      u"  <div class=\"column3 nowrap\">\r\n    title\r\n  </div>\r\n";
  std::u16string entries;
  for (int i = 0; i < 300; ++i) {
    entries += u"<input value=\"" + ascii(std::to_string(i)) +
               u"\" name=\"t\" /><div class=\"column3 nowrap\"> t </div>\r\n";
  }
  std::u16string pairs;
  while (pairs.size() < 1000000) pairs += u"abx";
  struct Case {
    const char* name;
    std::u16string pattern, subject;
    ExpressionOptions options;
    std::size_t matches;
  };
  const ExpressionOptions gi{true, true, true}, g{false, false, true};
  const std::vector<Case> cases = {
      {"a megabyte entry first", kPlaylistPattern, long_entry + entries, gi,
       301},
      {"a megabyte entry between others", kPlaylistPattern,
       entries + long_entry + entries, gi, 601},
      {"a lazy group over a long line", u"<(.*?)>",
       u"<" + std::u16string(1000000, u'x') + u"> <y>", g, 2},
      {"near misses of a literal", u"x[\\s\\S]*?(abc)", u"x" + pairs + u"abc",
       g, 1},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.pattern, c.options);
    ASSERT_TRUE(e && e->has_automaton()) << c.name;
    RunResult r = e->run(c.subject);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.matches.size(), c.matches) << c.name;
    EXPECT_FALSE(r.report.switched) << c.name;
    EXPECT_EQ(r.report.final_engine, EngineKind::kBacktracking) << c.name;
    EXPECT_GE(r.report.long_attempts, 1) << c.name;
    RunSettings automaton;
    automaton.automaton_from_start = true;
    EXPECT_EQ(spans(r), spans(e->run(c.subject, automaton))) << c.name;
  }
}

// A lazy group in caseless mode keeps JIT stack for every unit it passes,
// so a long one still moves its search to RE2. The groups of a long match
// found there are read by PCRE2 on the match's span; where that attempt
// takes more than steps in proportion to the span (a title whose spaces
// make PCRE2 backtrack over them again and again), RE2 reads them. Either
// way they are the groups the pattern gives.
TEST(ExpressionBacktracking, GroupsOfALongMatchOnTheAutomaton) {
  const std::u16string head = u"value=\"x\" name column3 nowrap\"> ";
  std::u16string words = head;
  while (words.size() < 300000) words += u"a b ";
  const std::u16string spaces =
      head + u"x" + std::u16string(5000, u' ') + u"x </div>";
  struct Case {
    const char* name;
    std::u16string subject;
    std::pair<int, int> title;  // group 2
    bool read_on_backtracking;
  };
  const int title = static_cast<int>(head.size());
  const std::vector<Case> cases = {
      {"a long title", words + u" </div>",
       {title, static_cast<int>(words.size()) - 1 - title}, true},
      {"a title that backtracks", spaces, {title, 5002}, false},
  };
  auto e = Expression::compile(kPlaylistPattern, defaults());
  for (const Case& c : cases) {
    RunResult r = e->run(c.subject);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.report.reason, SwitchReason::kMatchLimit) << c.name;
    EXPECT_EQ(r.report.long_match_groups_on_backtracking,
              c.read_on_backtracking ? 1 : 0)
        << c.name;
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{0, static_cast<int>(c.subject.size())}, {7, 1}, c.title}};
    EXPECT_EQ(spans(r), expected) << c.name;
  }
}

// The work budget grows with the subject and never wraps around: settings
// that ask for more than 64 bits can count give the largest budget.
TEST(ExpressionBacktracking, StepBudgetSaturates) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t per_unit, base;
    std::size_t units;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {8, 4u << 20, 1000, 8000 + (4u << 20)},
      {8, 4u << 20, 0, 4u << 20},
      {0, 20000, 1000000, 20000},
      {kMax, 1, 2, kMax},
      {kMax / 2 + 1, 0, 2, kMax},
      {2, kMax, 5, kMax},
      {1, kMax - 10, 10, kMax},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    settings.switch_steps_per_unit = c.per_unit;
    settings.switch_steps_base = c.base;
    EXPECT_EQ(backtracking_step_budget(settings, c.units), c.expected)
        << c.per_unit << " per unit, base " << c.base << ", " << c.units;
  }
}

}  // namespace
}  // namespace zelvora

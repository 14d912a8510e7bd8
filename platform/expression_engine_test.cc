#include "platform/expression_engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/expression_replace.h"

namespace zelvora {
namespace {

const std::u16string kPlaylistPattern =
    u"value=\"(.*?)\"\\s+name[\\s\\S]*?column3 nowrap\">\\s+(.*?)\\s+</div>";

std::u16string ascii(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

std::u16string entry(int i, const std::u16string& title = u"Track") {
  std::string n = std::to_string(i);
  return u"<li><input type=\"checkbox\" value=\"" + ascii(n) +
         u"\" name=\"chk\"/>\r\n<div class=\"column2\">" + title +
         ascii(n) + u"</div>\r\n<div class=\"column3 nowrap\">\r\n  03:" +
         ascii(n) + u"\r\n</div></li>\r\n";
}

// `units` code units of random bytes (0 to 255), the same for a `seed`.
std::u16string random_bytes(unsigned seed, int units) {
  std::mt19937 random(seed);
  std::u16string page;
  for (int i = 0; i < units; ++i) page += static_cast<char16_t>(random() % 256);
  return page;
}

// The well-formed entries 0 to 299 that the hostile stretches follow.
std::u16string lead_entries() {
  std::u16string entries;
  for (int i = 0; i < 300; ++i) entries += entry(i);
  return entries;
}

ExpressionOptions defaults() { return {true, true, true}; }

// Matches as (start, length) of the whole and of every group.
std::vector<std::vector<std::pair<int, int>>> spans(const RunResult& r) {
  std::vector<std::vector<std::pair<int, int>>> out;
  for (const ExpressionMatch& m : r.matches) {
    std::vector<std::pair<int, int>> row{{m.whole.start, m.whole.length}};
    for (const MatchSpan& g : m.groups) row.push_back({g.start, g.length});
    out.push_back(row);
  }
  return out;
}

RunResult run(const std::u16string& pattern, const std::u16string& subject,
              ExpressionOptions options, RunSettings settings = {}) {
  auto e = Expression::compile(pattern, options);
  EXPECT_NE(e, nullptr) << "pattern rejected";
  if (!e) return {};
  return e->run(subject, settings);
}

std::vector<std::u16string> group_texts(const std::u16string& subject,
                                        const RunResult& r, int group) {
  std::vector<std::u16string> out;
  for (const ExpressionMatch& m : r.matches) {
    MatchSpan s = group == 0 ? m.whole : m.groups[group - 1];
    out.push_back(s.took_part() ? subject.substr(s.start, s.length) : u"");
  }
  return out;
}

// Groups of every match stay right through the growth of the run's span
// store (tens of thousands of matches) and a move of the result.
TEST(ExpressionEngine, ManyMatchesKeepTheirGroupsWhenTheResultMoves) {
  std::u16string subject;
  constexpr int kEntries = 60000;
  for (int i = 0; i < kEntries; ++i) {
    subject += u"k" + ascii(std::to_string(i)) + u"=v" +
               ascii(std::to_string(i % 7)) + (i % 3 == 0 ? u"!;" : u";");
  }
  auto e = Expression::compile(u"k(\\d+)=v(\\d)(!)?;", defaults());
  ASSERT_NE(e, nullptr);
  std::vector<RunResult> kept;
  kept.push_back(e->run(subject));
  kept.push_back(e->run(u"k1=v1;"));  // moves the first result
  const RunResult& r = kept.front();
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.matches.size(), static_cast<std::size_t>(kEntries));
  for (int i = 0; i < kEntries; ++i) {
    const ExpressionMatch& m = r.matches[i];
    ASSERT_EQ(m.groups.size(), 3u);
    ASSERT_EQ(subject.substr(m.groups[0].start, m.groups[0].length),
              ascii(std::to_string(i)));
    ASSERT_EQ(subject[m.groups[1].start], u'0' + i % 7);
    ASSERT_EQ(m.groups[2].took_part(), i % 3 == 0) << i;
  }
  EXPECT_EQ(group_texts(u"k1=v1;", kept.back(), 1),
            std::vector<std::u16string>{u"1"});
}

TEST(ExpressionEngine, PatternLanguageOnBacktrackingEngine) {
  struct Case {
    std::u16string pattern, subject;
    ExpressionOptions options;
    std::vector<std::u16string> expected;  // whole matches
  };
  const ExpressionOptions g{false, false, true}, gi{true, false, true},
      gm{false, true, true}, first{false, false, false};
  const std::vector<Case> cases = {
      {u"a.c", u"abc a\nc a\rc", g, {u"abc"}},
      {u"\\s+", u"a \t\v\f\r\n\u00a0b", g, {u" \t\v\f\r\n"}},
      {u"\\S+", u"a\u00a0b c", g, {u"a\u00a0b", u"c"}},
      {u"^\\w+$", u"one\r\ntwo\rthree\nfour", gm,
       {u"one", u"two", u"three", u"four"}},
      {u"^$", u"a\r\n\r\nb", gm, {u"", u"", u""}},
      {u"^\\w+$", u"one\ntwo", g, {}},
      {u"a*", u"baaa", g, {u"", u"aaa", u""}},
      {u"<.+?>", u"<a><b>", g, {u"<a>", u"<b>"}},
      {u"<.+>", u"<a><b>", g, {u"<a><b>"}},
      {u"\u00e4\u03c3", u"\u00c4\u03a3 \u00c4\u03c2", gi,
       {u"\u00c4\u03a3", u"\u00c4\u03c2"}},
      {u"[\u0430-\u044f]+", u"\u041f\u0440\u0438\u0432\u0435\u0442", gi,
       {u"\u041f\u0440\u0438\u0432\u0435\u0442"}},
      {u"\\w", u"\u212a", gi, {}},
      {u"(a)\\1", u"aa ab", g, {u"aa"}},
      {u"a(?=b)", u"ac ab", g, {u"a"}},
      {u"x{2,3}?", u"xxxx", g, {u"xx", u"xx"}},
      {u"\\bis\\b", u"this is", g, {u"is"}},
      {u"[^]", u"ab", first, {u"a"}},
      {u"a{,2}", u"a{,2}", g, {u"a{,2}"}},
      {u"\\x41\\u0042\\101", u"ABA", g, {u"ABA"}},
      {u"cat|category", u"category", g, {u"cat"}},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.pattern, c.subject, c.options);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(group_texts(c.subject, r, 0), c.expected)
        << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST(ExpressionEngine, RejectsMalformedPatterns) {
  for (std::u16string bad : {u"(a", u"a)", u"[a", u"*a", u"a**", u"[z-a]",
                             u"a\\", u"(?<=a)b", u"^*", u"a{3,2}"}) {
    EXPECT_EQ(Expression::compile(bad, defaults()), nullptr)
        << std::string(bad.begin(), bad.end());
  }
}

// Only patterns whose meaning RE2 can reproduce exactly get an automaton.
TEST(ExpressionEngine, LookAroundAndBackreferencesHaveNoAutomaton) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {kPlaylistPattern, true},
      {u"(a)\\1", false},
      {u"a(?!b)", false},
      // A capture in an unbounded repeat whose body can match empty: the
      // engines keep different texts from the last, empty, iteration.
      {u"(a|b*)+", false},
      {u"(?:a|(b*))*c", false},
      {u"(a*){2,}", false},
      // Without a capture too: the engines leave the loop at different
      // points, and even the end of the match differs.
      {u"(?:a|b*)+", false},
      {u"(?:|a)*\\B", false},
      {u"(?:a?" u"?)*", false},
      {u"(?:\\b|x)*", false},
      {u"(?:a|b*){2,5}", true},  // bounded
      {u"(a*)?", true},      // bounded
      {u"(a|b)*", true},     // body never empty
  };
  for (const auto& [pattern, expected] : cases) {
    auto e = Expression::compile(pattern, defaults());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->has_automaton(), expected)
        << std::string(pattern.begin(), pattern.end());
  }
}

// Both engines must list the same matches, groups and indexes.
TEST(ExpressionEngine, AutomatonFromStartAgreesWithBacktracking) {
  std::u16string page;
  for (int i = 0; i < 5; ++i) page += entry(i, u"\u4e2d\u6587");
  page += u"<INPUT VALUE=\"\" NAME=x><DIV CLASS=\"COLUMN3 NOWRAP\">\n t \n</div>";
  page += u"value=\"lost\" name=y no third column\r\n";
  page += entry(7) + u"\U0001F600 " + char16_t{0xDC00} + u" lone";
  const std::vector<std::pair<std::u16string, ExpressionOptions>> patterns = {
      {kPlaylistPattern, defaults()},
      {kPlaylistPattern, {false, true, true}},
      {u"^\\s*(\\S+)$", {false, true, true}},
      {u"^<(\\w+)|(div)>$", {true, true, true}},
      {u"(\\d+)|(x)?", {false, false, true}},
      {u"[a-c\\d]+|[^<>\\s]{3}", {true, false, true}},
      {u"(.)(.)", {false, false, true}},
      {u"\\ud83d|[\\udc00-\\udfff]", {false, false, true}},
      {u"(\u00e4|\u4e2d)+", {true, false, true}},
      {u"\u00c4\u03c3", {true, false, true}},
      {u"column3 (.*?)\"|name=(.+?)\\b", {true, false, false}},
      {u"", {false, false, true}},
      {u"(?:a|\\d*){1,3}(\\w?)", {true, false, true}},
      {u"(a*)?(\\s*)", {false, true, true}},
  };
  std::u16string greek = u"\u00e4\u03a3 \u00c4\u03c2 \u00c4\u03c3";
  for (const std::u16string& subject : {page, greek, std::u16string(u"\n\n")}) {
    std::u16string lf = subject;
    for (char16_t& c : lf) {
      if (c == u'\r') c = u' ';
    }
    for (const auto& [pattern, options] : patterns) {
      auto e = Expression::compile(pattern, options);
      ASSERT_NE(e, nullptr);
      RunSettings on_automaton;
      on_automaton.automaton_from_start = true;
      // Multi-line anchors have an automaton form only without CR.
      const std::u16string& s =
          e->translation().line_anchors ? lf : subject;
      RunResult back = e->run(s);
      RunResult automaton = e->run(s, on_automaton);
      ASSERT_TRUE(back.ok && automaton.ok)
          << std::string(pattern.begin(), pattern.end());
      EXPECT_EQ(automaton.report.final_engine, EngineKind::kAutomaton);
      EXPECT_EQ(back.report.final_engine, EngineKind::kBacktracking);
      EXPECT_EQ(spans(back), spans(automaton))
          << std::string(pattern.begin(), pattern.end());
    }
  }
}

TEST(ExpressionEngine, PlaylistPatternReadsEntries) {
  std::u16string page = entry(1) + entry(2, u"\u4e2d\u6587") +
                        u"<input VALUE=\"\"\r\n NAME=x>\n<DIV class=\"Column3 "
                        u"NOWRAP\">\r\n  t\r\n</div>";
  RunResult r = run(kPlaylistPattern, page, defaults());
  EXPECT_EQ(group_texts(page, r, 1),
            (std::vector<std::u16string>{u"1", u"2", u""}));
  EXPECT_EQ(group_texts(page, r, 2),
            (std::vector<std::u16string>{u"03:1", u"03:2", u"t"}));
}

// Pages that make a backtracking engine take time quadratic in the page:
// the run must finish and still list every well-formed entry.
TEST(ExpressionEngine, HostilePagesFinishWithEveryEntry) {
  const std::u16string entries = lead_entries();
  struct Shape {
    const char* name;
    std::u16string page;
    bool reaches_limit;  // one search alone needs more than the limit
  };
  std::vector<Shape> shapes;
  {
    std::u16string h;
    for (int i = 0; i < 1000; ++i) h += u"value=\"x\" name";
    shapes.push_back({"entries without their tail", h + u"</div>", false});
  }
  shapes.push_back({"tail then spaces",
                    u"value=\"x\" name column3 nowrap\"> x" +
                        std::u16string(5000, u' ') + u"x</div>",
                    true});
  {
    std::u16string h;
    for (int i = 0; i < 1000; ++i) h += u"value=\"x\" name column3 nowrap\">x ";
    shapes.push_back({"near-miss tails", h + u"</div>", false});
  }
  {
    std::u16string h;
    for (int i = 0; i < 1000; ++i) h += u"value=\"";
    shapes.push_back({"line of openings", h + u"\nx</div>", false});
  }
  {
    std::u16string h = u"value=\"x\" name column3 nowrap\"> ";
    while (h.size() < 1000000) h += u"a b ";
    shapes.push_back({"megabyte line", h + u"</div>", true});
  }
  shapes.push_back({"random bytes", random_bytes(7, 200000), false});
  auto e = Expression::compile(kPlaylistPattern, defaults());
  for (const Shape& shape : shapes) {
    for (bool after_entries : {false, true}) {
      std::u16string page = after_entries ? entries + shape.page : shape.page;
      RunResult r = e->run(page);
      ASSERT_TRUE(r.ok) << shape.name;
      if (shape.reaches_limit) {
        EXPECT_EQ(r.report.reason, SwitchReason::kMatchLimit) << shape.name;
        EXPECT_EQ(r.report.matches_before_switch, after_entries ? 300 : 0);
      }
      // What a backtracking engine lists when let run to the end; for the
      // megabyte line that would take minutes, so RE2 stands in for it.
      RunSettings unlimited;
      unlimited.match_limit = 4000000000u;
      unlimited.switch_steps_per_unit =
          std::numeric_limits<std::uint64_t>::max();
      unlimited.give_up_seconds = 1e9;
      unlimited.automaton_from_start = page.size() > 500000;
      RunResult reference = e->run(page, unlimited);
      EXPECT_EQ(spans(r), spans(reference)) << shape.name;
      if (after_entries) {
        ASSERT_GE(r.matches.size(), 300u) << shape.name;
        EXPECT_EQ(spans(r).front(), spans(e->run(entries)).front());
        // The entries come first, each with its own value.
        std::vector<std::u16string> values = group_texts(page, r, 1);
        for (int i = 0; i < 300; ++i) {
          EXPECT_EQ(values[i], ascii(std::to_string(i))) << shape.name;
        }
      }
    }
  }
}

// The hostile shapes at full size, where a backtracking engine let run to
// the end would take minutes. By construction they hold no entry, so a run
// lists nothing on them alone and exactly the well-formed entries after
// those.
TEST(ExpressionEngine, FullSizeHostilePagesListExactlyTheEntries) {
  struct Shape {
    const char* name;
    std::u16string page;
    bool leaves_fast_path;
  };
  std::vector<Shape> shapes;
  {
    std::u16string h;
    for (int i = 0; i < 60000; ++i) h += u"value=\"x\" name\r\n";
    shapes.push_back({"60 000 entries without their tail", h, true});
  }
  shapes.push_back({"opened tail then two megabytes of spaces",
                    u"value=\"x\" name column3 nowrap\"> x" +
                        std::u16string(2000000, u' '),
                    true});
  {
    std::u16string h;
    for (int i = 0; i < 40000; ++i) {
      h += u"value=\"x\" name column3 nowrap\">x</div>";
    }
    shapes.push_back({"near-miss tails", h, true});
  }
  {
    std::u16string h;
    while (h.size() < 1000000) h += u"value=\"a\"x";
    shapes.push_back({"megabyte line", h, true});
  }
  shapes.push_back({"random bytes", random_bytes(11, 1000000), false});
  const std::u16string entries = lead_entries();
  std::vector<std::u16string> values;
  for (int i = 0; i < 300; ++i) values.push_back(ascii(std::to_string(i)));
  auto e = Expression::compile(kPlaylistPattern, defaults());
  for (const Shape& shape : shapes) {
    for (bool after_entries : {false, true}) {
      std::u16string page = after_entries ? entries + shape.page : shape.page;
      RunResult r = e->run(page);
      ASSERT_TRUE(r.ok) << shape.name;
      EXPECT_EQ(group_texts(page, r, 1),
                after_entries ? values : std::vector<std::u16string>())
          << shape.name;
      if (shape.leaves_fast_path) {
        EXPECT_EQ(r.report.reason, SwitchReason::kMatchLimit) << shape.name;
        EXPECT_EQ(r.report.matches_before_switch, after_entries ? 300 : 0)
            << shape.name;
      }
    }
  }
}

// A search that has truly run away (here some 2^30 steps) without RE2 to
// move to fails the run once it has backtracked past its time.
TEST(ExpressionEngine, RunawayWithoutAutomatonFailsTheRun) {
  std::u16string page = std::u16string(30, u'a') + u"bc";
  auto e = Expression::compile(u"(a+)+\\1c", {false, false, true});
  RunSettings small;
  small.match_limit = 1000;
  small.give_up_seconds = 0.05;
  RunResult r = e->run(page, small);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.matches.empty());
}

// A lazy repeat over a long stretch fills the JIT's stack (caseless, it
// keeps a backtracking point for every unit). With RE2 to move to, the
// search goes there at once instead of being redone, far more slowly, on
// the interpreter; without, the JIT's stack may grow far larger and the
// search finds the match there.
TEST(ExpressionEngine, SearchThatFillsTheJitStack) {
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

// A hostile stretch first and ordinary entries after it: the search that
// reaches the limit in the stretch is finished on RE2, and the searches
// after it go back to PCRE2. Near-misses between every pair of entries
// make each search longer. Either way the matches are those of a run on
// RE2 alone.
TEST(ExpressionEngine, RunGoesBackToTheFastPathAfterAHostileStretch) {
  std::u16string one_line;
  while (one_line.size() < 200000) one_line += u"value=\"a\"x";
  std::u16string entries;
  for (int i = 0; i < 3000; ++i) entries += entry(i);
  std::u16string interleaved;
  for (int i = 0; i < 3000; ++i) {
    interleaved += entry(i) + u"value=\"x\" name column3 nowrap\">x</div>\r\n";
  }
  struct Case {
    const char* name;
    std::u16string page;
    bool back_on_fast_path;  // a search reaches the limit; the run ends on PCRE2
  };
  const std::vector<Case> cases = {
      {"stretch then entries", one_line + u"\r\n" + entries, true},
      {"entries, stretch, entries", entries + one_line + u"\r\n" + entries,
       true},
      {"near-misses between entries", interleaved, false},
  };
  auto e = Expression::compile(kPlaylistPattern, defaults());
  RunSettings on_automaton;
  on_automaton.automaton_from_start = true;
  for (const Case& c : cases) {
    RunResult r = e->run(c.page);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(spans(r), spans(e->run(c.page, on_automaton))) << c.name;
    if (c.back_on_fast_path) {
      EXPECT_EQ(r.report.reason, SwitchReason::kMatchLimit) << c.name;
      EXPECT_GT(r.report.returns_to_backtracking, 0) << c.name;
      EXPECT_EQ(r.report.final_engine, EngineKind::kBacktracking) << c.name;
    }
  }
}

// The work budget counts steps, not seconds: the same page moves to RE2 at
// the same match on every run, and the matches stay those of a run that
// never moves.
TEST(ExpressionEngine, WorkBudgetMovesToAutomatonAtTheSameMatch) {
  std::u16string page;
  for (int i = 0; i < 200; ++i) page += entry(i);
  auto e = Expression::compile(kPlaylistPattern, defaults());
  RunSettings small;
  small.switch_steps_per_unit = 0;
  small.switch_steps_base = 20000;
  RunResult first = e->run(page, small);
  RunResult second = e->run(page, small);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.report.reason, SwitchReason::kWorkBudget);
  EXPECT_GT(first.report.matches_before_switch, 0);
  EXPECT_LT(first.report.matches_before_switch, 200);
  EXPECT_EQ(second.report.matches_before_switch,
            first.report.matches_before_switch);
  EXPECT_EQ(second.report.backtracking_steps, first.report.backtracking_steps);
  RunResult whole = e->run(page);
  EXPECT_EQ(whole.report.final_engine, EngineKind::kBacktracking);
  EXPECT_EQ(spans(first), spans(whole));
}

TEST(ExpressionEngine, OrdinaryPageStaysOnBacktracking) {
  std::u16string page;
  for (int i = 0; i < 2000; ++i) page += entry(i);
  RunResult r = run(kPlaylistPattern, page, defaults());
  EXPECT_EQ(r.matches.size(), 2000u);
  EXPECT_NE(r.report.reason, SwitchReason::kMatchLimit);
}

// The pattern language's answers where the engines once departed from it or
// from each other: a "\\B" between the bytes of one character, a group
// repeated zero times holding an anchor, an alternative that matches the
// empty text (which PCRE2's JIT misjudged), and case-ignoring classes and
// letters whose case partners the engines' folding joins but the language
// keeps apart. Every run (JIT, interpreter, RE2 from the start, moved to
// RE2 after the first match) must give the answer.
TEST(ExpressionEngine, EveryEngineGivesThePatternLanguagesAnswer) {
  struct Case {
    std::u16string pattern, subject;
    ExpressionOptions options;
    std::vector<std::vector<std::pair<int, int>>> expected;
  };
  const ExpressionOptions g{false, false, true}, gi{true, false, true},
      gm{false, true, true};
  const std::u16string partners = u"sSkK\u212A\u017F";
  const std::vector<Case> cases = {
      {u"\\B", u"a\u00e9b", g, {}},
      {u"\\B", u"\u00e9\u00e9", g, {{{0, 0}}, {{1, 0}}, {{2, 0}}}},
      {u"\\B.", u"\u4e2d\U0001F600", g, {{{0, 1}}, {{1, 1}}, {{2, 1}}}},
      {u"(?:b|^){0}a", u"xa", g, {{{1, 1}}}},
      {u"(b|\\b){0}a", u"ba", g, {{{1, 1}, {-1, 0}}}},
      {u"(?:.|)x*a", u"a", g, {{{0, 1}}}},
      {u"(?:a|)x*a", u"ca", g, {{{1, 1}}}},
      {u"(?:a||b)x*a", u"a", g, {{{0, 1}}}},
      {u"(a|^)x*a", u"a", g, {{{0, 1}, {0, 0}}}},
      {u"(?:.\n.|)c*\n", u"9\ncA", gm, {{{1, 1}}}},
      {u"[\\W]", partners, gi, {{{4, 1}}, {{5, 1}}}},
      {u"[^\\w]", partners, gi, {{{4, 1}}, {{5, 1}}}},
      {u"[^\\W]", partners, gi, {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}}},
      {u"\\W", partners, gi, {{{4, 1}}, {{5, 1}}}},
      {u"[a-z]", partners, gi, {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}}},
      {u"[^k]", partners, gi, {{{0, 1}}, {{1, 1}}, {{4, 1}}, {{5, 1}}}},
      {u"k", partners, gi, {{{2, 1}}, {{3, 1}}}},
      {u"\u212A|\u017F", partners, gi, {{{4, 1}}, {{5, 1}}}},
      {u"\u00df", u"\u00df\u1e9e", gi, {{{0, 1}}}},
      {u"\u00e5", u"\u00e5\u00c5\u212b", gi, {{{0, 1}}, {{1, 1}}}},
      {u"[\u03c9]", u"\u03c9\u03a9\u2126", gi, {{{0, 1}}, {{1, 1}}}},
      {u"\u03b8", u"\u03b8\u0398\u03d1\u03f4", gi,
       {{{0, 1}}, {{1, 1}}, {{2, 1}}}},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.pattern, c.options);
    ASSERT_NE(e, nullptr);
    const std::string name(c.pattern.begin(), c.pattern.end());
    EXPECT_TRUE(e->has_automaton()) << name;
    RunSettings interpreter, automaton, after_first;
    interpreter.use_jit = false;
    automaton.automaton_from_start = true;
    after_first.automaton_after_matches = 1;
    for (const RunSettings& settings :
         {RunSettings(), interpreter, automaton, after_first}) {
      RunResult r = e->run(c.subject, settings);
      ASSERT_TRUE(r.ok) << name;
      EXPECT_EQ(spans(r), c.expected)
          << name << " on engine " << static_cast<int>(r.report.final_engine);
    }
  }
}

// Runs without automaton form (a backreference, a look-ahead, multi-line
// anchors on a subject with CR) whose work is merely long: one long match
// over a line of a million characters, or a million cheap matches. Each
// search reaches the limits sized for the fast path; with no RE2 to move to
// it goes on with larger ones, and the run succeeds.
TEST(ExpressionEngine, LongRunsWithoutAutomatonSucceed) {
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

TEST(ExpressionReplace, DollarForms) {
  struct Case {
    std::u16string pattern, replacement, expected;
    bool global;
  };
  const std::u16string subject = u"x ab-cd y";
  const std::vector<Case> cases = {
      {u"(\\w)(\\w)", u"$2$1", u"x ba-dc y", true},
      {u"(\\w)(\\w)", u"$2$1", u"x ba-cd y", false},
      {u"-", u"[$`|$'|$&|$$]", u"x ab[x ab|cd y|-|$]cd y", true},
      {u"(a)(b)", u"$3$0$12$", u"x $3$0a2$-cd y", true},
      {u"(a)|(z)", u"<$2>", u"x <>b-cd y", true},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.pattern, {false, false, c.global});
    RunResult r = e->run(subject);
    EXPECT_EQ(replace_matches(subject, r.matches, c.replacement), c.expected);
  }
}

}  // namespace
}  // namespace zelvora

#include "platform/expression/engine.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/expression_testing.h"

namespace zelvora {
namespace {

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

// Both engines must list the same matches, groups and indexes, whether the
// automaton runs from the start or takes over after a few matches (it then
// reads the subject from there on, with the unit before as context).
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
      {u"(?:.\\n|.)c*\\n", {false, false, true}},
      {u"(?:\"l|\")o*l", {false, false, true}},
      {u"^|\\b|$", {false, true, true}},
      {u"\\B.", {false, false, true}},
      {u"^(.)|(\\w)$", {false, true, true}},
      {u"[\\ud800-\\udbff]?[\\udc00-\\udfff]", {false, false, true}},
      {u"\\ud83d?.", {false, false, true}},
  };
  std::u16string greek = u"\u00e4\u03a3 \u00c4\u03c2 \u00c4\u03c3";
  // Word edges, line edges, pairs and lone surrogates, two-byte and
  // three-byte characters, each right after a match.
  std::u16string edges = u"a\nb\n\nc d\u00e9e \U0001F600f\U0001F600";
  edges += char16_t{0xDE00};
  edges += u"g\n\u4e2dh\r\ni ";
  for (const std::u16string& subject :
       {page, greek, std::u16string(u"\n\n"), edges}) {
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
      for (int after = 1; after <= 8; ++after) {
        RunSettings part_way;
        part_way.automaton_after_matches = after;
        RunResult switched = e->run(s, part_way);
        ASSERT_TRUE(switched.ok);
        EXPECT_EQ(spans(back), spans(switched))
            << std::string(pattern.begin(), pattern.end()) << " after "
            << after;
      }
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

// Every run has one bound of time, on either engine: a run that reaches it
// fails with no matches, whether it is on PCRE2, on RE2, or has no RE2 to
// move to. A bound of zero is reached at the first search.
TEST(ExpressionEngine, RunThatReachesItsBoundFails) {
  struct Case {
    const char* name;
    std::u16string pattern, subject;
    ExpressionOptions options;
    bool automaton_from_start;
  };
  std::u16string lines;
  for (int i = 0; i < 200; ++i) lines += u"x" + entry(i);
  const std::vector<Case> cases = {
      {"on PCRE2", kPlaylistPattern, lines, defaults(), false},
      {"on RE2", kPlaylistPattern, lines, defaults(), true},
      {"a backreference", u"(a+)+\\1c", std::u16string(24, u'a') + u"c",
       {false, false, true}, false},
      {"line anchors on CR", u"^x(.*)$", lines, defaults(), false},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    settings.automaton_from_start = c.automaton_from_start;
    RunResult unbounded = run(c.pattern, c.subject, c.options, settings);
    EXPECT_TRUE(unbounded.ok) << c.name;
    EXPECT_FALSE(unbounded.matches.empty()) << c.name;
    settings.give_up_seconds = 0;
    RunResult bounded = run(c.pattern, c.subject, c.options, settings);
    EXPECT_FALSE(bounded.ok) << c.name;
    EXPECT_TRUE(bounded.matches.empty()) << c.name;
  }
}

TEST(ExpressionEngine, OrdinaryPageStaysOnBacktracking) {
  std::u16string page;
  for (int i = 0; i < 2000; ++i) page += entry(i);
  RunResult r = run(kPlaylistPattern, page, defaults());
  EXPECT_EQ(r.matches.size(), 2000u);
  EXPECT_NE(r.report.reason, SwitchReason::kMatchLimit);
}

}  // namespace
}  // namespace zelvora

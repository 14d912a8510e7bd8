#include "platform/expression/translate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/expression_testing.h"

namespace zelvora {
namespace {

// What a pattern translates to: both forms (the automaton's absent when it
// has none) and the groups it has.
TEST(ExpressionTranslate, PatternsAndTheirForms) {
  struct Case {
    std::u16string pattern;
    ExpressionOptions options;
    std::u16string backtracking;
    std::optional<std::string> automaton;
    int groups;
  };
  const ExpressionOptions g{false, false, true}, gi{true, false, true},
      gm{false, true, true};
  const std::vector<Case> cases = {
      {u"a(b)c", g, u"a(b)c", "a(b)c", 1},
      {u"^a$", g, u"\\Aa\\z", "\\Aa\\z", 0},
      {u"^$", gm, u"(?:\\A|(?<=[\\n\\r]))(?![^\\n\\r])", "(?m:^)(?m:$)", 0},
      {u"a.", g, u"a[^\\x{a}\\x{d}]", "a[^\\x{a}\\x{d}]", 0},
      // A surrogate is one unit: RE2 sees it as a code point of plane 16.
      {u"\\ud83d", g, u"\\x{d83d}", "\\x{10003d}", 0},
      {u"(a)\\1", g, u"(a)(?:\\g{1})", std::nullopt, 1},
      {u"\\2(a)", g, u"\\x{2}(a)", "\\x{2}(a)", 1},
      {u"a(?=b)", g, u"a(?=b)", std::nullopt, 0},
      {u"x{1001}", g, u"x{1001}", std::nullopt, 0},
      // Unbounded repeats of what can match the empty text.
      {u"(?:|a)*", g, u"(?:|a)*", std::nullopt, 0},
      {u"(?:a|b*)+?", g, u"(?:a|b*)+?", std::nullopt, 0},
      {u"(a*){2,}", g, u"(a*){2,}", std::nullopt, 1},
      {u"(?:a|b*){0,3}", g, u"(?:a|b*){0,3}", "(?:a|b*){0,3}", 0},
      {u"(?:a|b)*", g, u"(?:a|b)*", "(?:a|b)*", 0},
      // Repeated zero times: never entered, its group kept.
      {u"(b|^){0}a", g, u"(?:(?!)(b|\\A))?a", "(b|\\A){0}a", 1},
      // Case partners kept apart from the engines' folding.
      {u"k", gi, u"(?-i:[\\x{4b}\\x{6b}])",
       "(?-i:[\\x{4b}\\x{6b}\\x{10ffff}])", 0},
      // RE2 would fold an ASCII pair once it merges it with a neighbour.
      {u"[Kk]|x", g, u"[\\x{4b}\\x{6b}]|x", "[\\x{4b}\\x{6b}\\x{10ffff}]|x", 0},
      {u"[a-c]", gi, u"[\\x{61}-\\x{63}]", "[\\x{61}-\\x{63}]", 0},
      // A class that holds both sides of every split it meets is folded
      // right by the engines, and stays one class; one of every unit is
      // written as PCRE2 reads any unit fastest.
      {u"[\\s\\S]", gi, u"[\\s\\S]",
       "[\\x{0}-\\x{d7ff}\\x{100000}-\\x{1007ff}\\x{e000}-\\x{ffff}]", 0},
      {u"[k\\u212a]", gi, u"[\\x{6b}\\x{212a}]", "[\\x{6b}\\x{212a}]", 0},
      {u"[\\W]", gi,
       u"(?:[\\x{0}-\\x{2f}\\x{3a}-\\x{40}\\x{5b}-\\x{5e}\\x{60}\\x{7b}-\\x{17e}"
       u"\\x{180}-\\x{2129}\\x{212b}-\\x{ffff}]|(?-i:[\\x{17f}\\x{212a}]))",
       "(?:[\\x{0}-\\x{2f}\\x{3a}-\\x{40}\\x{5b}-\\x{5e}\\x{60}\\x{7b}-\\x{17e}"
       "\\x{180}-\\x{2129}\\x{212b}-\\x{d7ff}\\x{100000}-\\x{1007ff}"
       "\\x{e000}-\\x{ffff}]|(?-i:[\\x{17f}\\x{212a}]))",
       0},
      {u"[r-t]", gi, u"(?:[\\x{72}\\x{74}]|(?-i:[\\x{53}\\x{73}]))",
       "(?:[\\x{72}\\x{74}]|(?-i:[\\x{53}\\x{73}\\x{10ffff}]))", 0},
  };
  for (const Case& c : cases) {
    const std::string name(c.pattern.begin(), c.pattern.end());
    std::optional<TranslatedPattern> t = translate_pattern(c.pattern, c.options);
    ASSERT_TRUE(t.has_value()) << name;
    EXPECT_EQ(t->backtracking, c.backtracking) << name;
    EXPECT_EQ(t->automaton, c.automaton) << name;
    EXPECT_EQ(t->group_count, c.groups) << name;
  }
}

// An alternative that can match the empty text, or a group whose
// alternatives match texts of different lengths, turns PCRE2's
// start-of-match optimisation off; the parse pattern, which has neither,
// keeps it.
TEST(ExpressionTranslate, UnevenAlternationTurnsStartOptimisationOff) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"(?:.|)x*a", true},
      {u"(?:a||b)", true},
      {u"a|b*", true},
      {u"(?:a|^)x", true},
      {u"(?:ab|a)c*b", true},
      {u"(?:.\\n|.)c*\\n", true},
      {u"a(?:b|cd)", true},
      {u"(?:a*|b)c", true},
      {u"(?:a+|bb)c", true},
      {u"(?:(a)\\1|ab)c", true},
      {u"(?=ab|a)c", true},
      {u"(?:ab|a{2})c*b", false},
      {u"(?:a|b)?x*a", false},
      {u"(?:[ab]c|\\d.|(?:x|y){2})*z", false},
      {u"(?:a(?=b)|b)c*b", false},
      {u"abc*b|ac*b", false},
      {kPlaylistPattern, false},
  };
  for (const auto& [pattern, expected] : cases) {
    std::optional<TranslatedPattern> t =
        translate_pattern(pattern, {true, true, true});
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->uneven_alternation, expected)
        << std::string(pattern.begin(), pattern.end());
  }
}


// PCRE2 folds units above ASCII only with PCRE2_UCP, whose JIT code scans
// slower; a case-ignoring pattern asks for it only when it
// leaves such a unit to PCRE2's folding. The parse pattern does not.
TEST(ExpressionTranslate, OnlyPatternsFoldingBeyondAsciiAskForUnicodeCase) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {kPlaylistPattern, false},
      {u"[a-z]+\\w.", false},
      {u"[^a-z]", false},  // holds k, s and their partners whole
      {u"k|s", false},   // their partners above ASCII are written out
      {u"[\\s\\S]", false},  // every unit: nothing to add
      {u"\u00e9", true},
      {u"\u4e2d", true},
      {u"[\u00e0-\u00fe]", true},
      {u"[^\u00e9]", true},
      {u"[k\u212a]", true},
      {u"(a)\\1", true},  // the group's text comes from the subject
  };
  for (const auto& [pattern, expected] : cases) {
    const std::string name(pattern.begin(), pattern.end());
    std::optional<TranslatedPattern> t =
        translate_pattern(pattern, {true, true, true});
    ASSERT_TRUE(t.has_value()) << name;
    EXPECT_EQ(t->unicode_case, expected) << name;
    t = translate_pattern(pattern, {false, true, true});
    ASSERT_TRUE(t.has_value()) << name;
    EXPECT_FALSE(t->unicode_case) << name;
  }
}


// What patterns mean, run on the engines: the translation must keep the
// pattern language's answers on both.

TEST(ExpressionTranslate, PatternLanguageOnBacktrackingEngine) {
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
      // Folding beyond ASCII: by Unicode wherever the pattern needs it, and
      // an ASCII pattern still matching next to other characters.
      {u"(.)\\1", u"\u00e9\u00c9 \u00e9e", gi, {u"\u00e9\u00c9"}},
      {u"[^\u00e9]+", u"\u00e9\u00c9xy", gi, {u"xy"}},
      {u"value", u"VALUE\u00e9 v\u00e1lue vAlUe", gi, {u"VALUE", u"vAlUe"}},
      {u"x[\\s\\S]y", u"X\u00c9Y", gi, {u"X\u00c9Y"}},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.pattern, c.subject, c.options);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(group_texts(c.subject, r, 0), c.expected)
        << std::string(c.pattern.begin(), c.pattern.end());
  }
}

TEST(ExpressionTranslate, RejectsMalformedPatterns) {
  for (std::u16string bad : {u"(a", u"a)", u"[a", u"*a", u"a**", u"[z-a]",
                             u"a\\", u"(?<=a)b", u"^*", u"a{3,2}"}) {
    EXPECT_EQ(Expression::compile(bad, defaults()), nullptr)
        << std::string(bad.begin(), bad.end());
  }
}

// Only patterns whose meaning RE2 can reproduce exactly get an automaton.
TEST(ExpressionTranslate, LookAroundAndBackreferencesHaveNoAutomaton) {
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

// The pattern language's answers where the engines once departed from it or
// from each other: a "\\B" between the bytes of one character, a group
// repeated zero times holding an anchor, an alternative that matches the
// empty text (which PCRE2's JIT misjudged), and case-ignoring classes and
// letters whose case partners the engines' folding joins but the language
// keeps apart. Every run (JIT, interpreter, RE2 from the start, moved to
// RE2 after the first match) must give the answer.
TEST(ExpressionTranslate, EveryEngineGivesThePatternLanguagesAnswer) {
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
      {u"\u00e9", u"\u00e9\u00c9e", gi, {{{0, 1}}, {{1, 1}}}},
      {u"[^\u00e9]", u"\u00e9\u00c9e", gi, {{{2, 1}}}},
      {u"[\u00e0-\u00fe]", u"\u00c0a\u00e0", gi, {{{0, 1}}, {{2, 1}}}},
      {u"V[\\s\\S]", u"v\u00c9", gi, {{{0, 2}}}},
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

}  // namespace
}  // namespace zelvora

#include "platform/expression_translate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
      // right by the engines, and stays one class.
      {u"[\\s\\S]", gi, u"[\\x{0}-\\x{ffff}]",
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

// An alternative that can match the empty text turns PCRE2's start-of-match
// optimisation off; the parse pattern, which has none, keeps it.
TEST(ExpressionTranslate, NullableAlternativeTurnsStartOptimisationOff) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"(?:.|)x*a", true},
      {u"(?:a||b)", true},
      {u"a|b*", true},
      {u"(?:a|^)x", true},
      {u"(?:a|b)?x*a", false},
      {u"value=\"(.*?)\"\\s+name[\\s\\S]*?column3 nowrap\">\\s+(.*?)\\s+</div>",
       false},
  };
  for (const auto& [pattern, expected] : cases) {
    std::optional<TranslatedPattern> t =
        translate_pattern(pattern, {true, true, true});
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->nullable_alternative, expected)
        << std::string(pattern.begin(), pattern.end());
  }
}

}  // namespace
}  // namespace zelvora

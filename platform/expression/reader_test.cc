#include "platform/expression/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// Each escape read after its backslash: its unit, and where the reader
// stands afterwards (what is left is read as plain text). Character escapes
// fall back to the letter itself; legacy octal escapes take up to three
// digits while the value stays at most 0377, and 8 and 9 stand for
// themselves.
TEST(ExpressionReader, Escapes) {
  using Read = char32_t (PatternReader::*)();
  const Read escape = &PatternReader::character_escape;
  const Read octal = &PatternReader::octal_or_digit;
  struct Case {
    Read read;
    std::u16string text;  // after the backslash
    char32_t unit;
    std::size_t length;  // units read
  };
  const std::vector<Case> cases = {
      {escape, u"n", 0x0A, 1},      {escape, u"t", 0x09, 1},
      {escape, u"v", 0x0B, 1},      {escape, u"f", 0x0C, 1},
      {escape, u"r", 0x0D, 1},      {escape, u"cJ", 0x0A, 2},
      {escape, u"cj", 0x0A, 2},     {escape, u"c1", '\\', 0},
      {escape, u"c", '\\', 0},      {escape, u"x41", 'A', 3},
      {escape, u"x4", 'x', 1},      {escape, u"x4G", 'x', 1},
      {escape, u"u00e9z", 0xE9, 5}, {escape, u"u00e", 'u', 1},
      {escape, u"uD83D", 0xD83D, 5}, {escape, u"q", 'q', 1},
      {escape, u".", '.', 1},       {octal, u"0", 0, 1},
      {octal, u"07", 7, 2},         {octal, u"101", 'A', 3},
      {octal, u"377", 0xFF, 3},     {octal, u"400", 040, 2},
      {octal, u"1234", 0123, 3},    {octal, u"8", '8', 1},
      {octal, u"08", 0, 1},
  };
  for (const Case& c : cases) {
    PatternReader in(c.text);
    EXPECT_EQ((in.*c.read)(), c.unit) << narrow(c.text);
    EXPECT_EQ(in.position(), c.length) << narrow(c.text);
  }
}

// Braced repeats: what reads as one (without consuming it), and what stands
// for itself.
TEST(ExpressionReader, BracedRepeats) {
  struct Case {
    std::u16string text;
    bool is_repeat;
    BracedRepeat expected;
  };
  const std::vector<Case> cases = {
      {u"{3}", true, {3, 3, 3, true}},
      {u"{2,}x", true, {4, 2, 2, false}},
      {u"{2,5}", true, {5, 2, 5, true}},
      {u"{99999999,1}", true, {12, kMaxRepeat + 1, 1, true}},
      {u"{,2}", false, {}},
      {u"{2", false, {}},
      {u"{a}", false, {}},
      {u"x{2}", false, {}},
  };
  for (const Case& c : cases) {
    PatternReader in(c.text);
    BracedRepeat repeat;
    ASSERT_EQ(in.braced_repeat(repeat), c.is_repeat) << narrow(c.text);
    EXPECT_EQ(in.quantifier_follows(), c.is_repeat) << narrow(c.text);
    EXPECT_EQ(in.position(), 0u);
    if (!c.is_repeat) continue;
    EXPECT_EQ(repeat.length, c.expected.length) << narrow(c.text);
    EXPECT_EQ(repeat.min, c.expected.min) << narrow(c.text);
    EXPECT_EQ(repeat.bounded, c.expected.bounded) << narrow(c.text);
    if (repeat.bounded) {
      EXPECT_EQ(repeat.max, c.expected.max) << narrow(c.text);
    }
  }
}

// Groups are counted before the parse: escaped parentheses, those in
// classes and the "(?" kinds do not count.
TEST(ExpressionReader, CountsCapturingGroups) {
  struct Case {
    std::u16string pattern;
    int groups;
  };
  const std::vector<Case> cases = {
      {u"(a)(b(c))", 3},   {u"\\(a\\)", 0},     {u"[(](a)", 1},
      {u"[]](a)", 1},      {u"[^]](a)", 1},     {u"[\\]()](a)", 1},
      {u"(?:a)(?=b)(c)", 1}, {u"(", 1},         {u"a\\", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_capturing_groups(c.pattern), c.groups)
        << narrow(c.pattern);
  }
}

}  // namespace
}  // namespace zelvora

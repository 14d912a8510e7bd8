#include "platform/expression_subject.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zelvora {
namespace {

// One code point per unit: surrogates, paired or lone, move to plane 16,
// every other unit stands for itself.
TEST(ExpressionSubject, CodePointOfEachUnit) {
  struct Case {
    char16_t unit;
    char32_t expected;
  };
  const std::vector<Case> cases = {
      {u'a', U'a'},          {0x00E9, 0x00E9},     {0xD7FF, 0xD7FF},
      {0xD800, 0x100000},    {0xDBFF, 0x1003FF},   {0xDC00, 0x100400},
      {0xDFFF, 0x1007FF},    {0xE000, 0xE000},     {0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(automaton_code_point(c.unit), c.expected)
        << static_cast<unsigned>(c.unit);
  }
}

TEST(ExpressionSubject, RangesMoveTheirSurrogates) {
  struct Case {
    CharSet set, expected;
  };
  const std::vector<Case> cases = {
      {{{'a', 'z'}}, {{'a', 'z'}}},
      {{{0xD000, 0xE100}},
       {{0xD000, 0xD7FF}, {0x100000, 0x1007FF}, {0xE000, 0xE100}}},
      {{{0xDC00, 0xDC00}}, {{0x100400, 0x100400}}},
      {{{0, 0xFFFF}}, {{0, 0xD7FF}, {0x100000, 0x1007FF}, {0xE000, 0xFFFF}}},
  };
  for (const Case& c : cases) EXPECT_EQ(automaton_ranges(c.set), c.expected);
}

// Byte offsets and units convert both ways at every unit, across the
// checkpoints of the offset table, for ASCII text and for text with
// characters of every UTF-8 length (a surrogate takes four bytes).
TEST(ExpressionSubject, OffsetsConvertBothWays) {
  std::u16string mixed;
  for (int i = 0; i < 300; ++i) {
    const char16_t units[] = {u'a', 0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0xDC00};
    mixed += units[(i * 7) % 6];
  }
  const std::vector<std::u16string> subjects = {
      u"", u"plain ascii text", std::u16string(200, u'x'), mixed,
      std::u16string(130, u'a') + u"\u00E9"};
  for (const std::u16string& text : subjects) {
    const AutomatonSubject subject(text);
    std::size_t byte = 0;
    for (std::size_t unit = 0; unit <= text.size(); ++unit) {
      ASSERT_EQ(subject.byte_at(unit), byte) << unit;
      ASSERT_EQ(subject.unit_at(byte), static_cast<std::int32_t>(unit))
          << unit;
      if (unit == text.size()) break;
      const char32_t c = automaton_code_point(text[unit]);
      byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    EXPECT_EQ(subject.utf8().size(), byte);
  }
}

// The text is UTF-8 of each unit's code point.
TEST(ExpressionSubject, EncodesEachUnit) {
  const AutomatonSubject subject(u"a\u00E9\u4E2D\xD83D\xDE00");
  EXPECT_EQ(subject.utf8(),
            "a\xC3\xA9\xE4\xB8\xAD\xF4\x80\x80\xBD\xF4\x80\x98\x80");
}

}  // namespace
}  // namespace zelvora

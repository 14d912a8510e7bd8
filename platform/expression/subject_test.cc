#include "platform/expression/subject.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// UTF-8 of one code point, written out plainly to check the encoder.
std::string utf8_of(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  std::string out;
  int continuation = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  const unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(lead[continuation] |
                                  (c >> (6 * continuation))));
  while (continuation-- > 0) {
    out.push_back(static_cast<char>(0x80 | ((c >> (6 * continuation)) & 0x3F)));
  }
  return out;
}

// Byte offsets and units convert both ways at every unit, across the
// checkpoints of the offset table, for ASCII text and for text with
// characters of every UTF-8 length (a surrogate takes four bytes), and the
// text is each unit's code point in turn. The subject is encoded in blocks
// of 64 units, ASCII blocks copied as they are: the other characters stand
// at the edges of those blocks, after ASCII blocks and before them.
TEST(ExpressionSubject, OffsetsConvertBothWays) {
  std::u16string mixed;
  for (int i = 0; i < 300; ++i) {
    const char16_t units[] = {u'a', 0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0xDC00};
    mixed += units[(i * 7) % 6];
  }
  const std::u16string pair = u"\xD83D\xDE00";
  const std::vector<std::u16string> subjects = {
      u"",
      u"plain ascii text",
      std::u16string(200, u'x'),
      mixed,
      std::u16string(130, u'a') + u"\u00E9",
      std::u16string(63, u'a') + u"\u00E9" + std::u16string(64, u'b'),
      std::u16string(64, u'a') + u"\u00E9" + std::u16string(63, u'b'),
      std::u16string(127, u'a') + pair + std::u16string(200, u'b'),
      std::u16string(128, u'a') + u"\xDC00" + std::u16string(127, u'b') +
          u"\u4E2D",
      u"\u007F\u0080" + std::u16string(64, u'a'),
  };
  for (const std::u16string& text : subjects) {
    const AutomatonSubject subject(text);
    std::string expected;
    for (std::size_t unit = 0; unit <= text.size(); ++unit) {
      ASSERT_EQ(subject.byte_at(unit), expected.size()) << unit;
      ASSERT_EQ(subject.unit_at(expected.size()),
                static_cast<std::int32_t>(unit))
          << unit;
      if (unit == text.size()) break;
      expected += utf8_of(automaton_code_point(text[unit]));
    }
    EXPECT_EQ(subject.utf8(), expected);
  }
}

// Encoded from a unit part way: the text is the unit before it (context for
// the automaton) and every unit after, and offsets convert both ways from
// there on, in units of the whole subject.
TEST(ExpressionSubject, EncodesTheStretchFromAUnitOn) {
  std::u16string mixed = std::u16string(70, u'a') + u"\u00E9\xD83D\xDE00" +
                         std::u16string(70, u'b') + u"\u4E2D";
  struct Case {
    std::u16string text;
    std::size_t from;
    std::size_t first_encoded;
  };
  const std::vector<Case> cases = {
      {u"", 0, 0},
      {u"abc", 0, 0},
      {u"abc", 1, 0},
      {u"abc", 2, 1},
      {u"abc", 3, 2},
      {u"abc", 9, 2},
      {u"\u00E9abc", 2, 1},           // ASCII after a character that is not
      {mixed, 64, 63},
      {mixed, 65, 64},
      {mixed, 71, 70},                 // the context is a two-byte character
      {mixed, 72, 71},                 // from the second unit of a pair
      {mixed, 73, 72},
      {mixed, mixed.size(), mixed.size() - 1},
  };
  for (const Case& c : cases) {
    const AutomatonSubject subject(c.text, c.from);
    std::string expected;
    const std::size_t from = std::min(c.from, c.text.size());
    for (std::size_t unit = c.first_encoded; unit <= c.text.size(); ++unit) {
      if (unit >= from) {
        ASSERT_EQ(subject.byte_at(unit), expected.size()) << unit;
        ASSERT_EQ(subject.unit_at(expected.size()),
                  static_cast<std::int32_t>(unit))
            << unit;
      }
      if (unit == c.text.size()) break;
      expected += utf8_of(automaton_code_point(c.text[unit]));
    }
    EXPECT_EQ(subject.utf8(), expected) << c.from;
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

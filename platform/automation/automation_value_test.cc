/*
 * Checks the conversions of AutomationValue and the buffer sharing of SharedString and byte
 * arrays. Most checks come from tables of cases. Each conversion can report through an optional
 * flag whether it succeeded, and the loops seed that flag with the opposite of the expected
 * answer. Text goes out as GBK bytes. Reals become integers by truncating toward zero and
 * clamping. A part of a string, or a copy of a byte array, reads from the buffer it came from.
 */
#include "platform/automation/automation_value.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// "中文" in GBK.
constexpr char kChineseGbk[] = "\xD6\xD0\xCE\xC4";

// A part of a string shows its units from the same buffer, compares by
// content, and stays readable after every other holder of the buffer is
// gone.
TEST(SharedStringTest, PartSharesTheBufferAndOutlivesTheWhole) {
  SharedString whole(u"value=\"abc\" name");
  const char16_t* buffer = whole.view().data();
  // Offset 7 with length 3 picks abc from between the quotes, and the next check proves the part
  // points into the same buffer rather than at a copy.
  SharedString part = whole.part(7, 3);
  EXPECT_EQ(part.view().data(), buffer + 7);
  EXPECT_EQ(part, SharedString(u"abc"));
  EXPECT_FALSE(part == whole.part(7, 4));
  EXPECT_EQ(whole.part(11, 100).view(), u" name");  // cut at the end
  // An offset equal to the length (16) or past it (40) gives an empty part rather than failing,
  // and so does any part of an empty string.
  EXPECT_EQ(whole.part(16, 5).view(), u"");
  EXPECT_EQ(whole.part(40, 5).view(), u"");
  EXPECT_EQ(SharedString().part(0, 3).view(), u"");
  // Dropping the whole leaves part as the last holder of the buffer, so the reads below show that
  // a part keeps the buffer alive on its own.
  whole = SharedString();
  EXPECT_EQ(AutomationValue(part).to_text(), "abc");
  EXPECT_EQ(AutomationValue(part).to_string(), u"abc");
}

// Booleans give True or False, and reals give no trailing zeros. Negative zero gives 0, and 1e20
// gives exponent form. A byte array stops at its first zero byte, so 'a','b',0,'c' gives "ab".
// Only the object reference fails, with empty text.
TEST(AutomationValueTest, ToText) {
  struct Case {
    AutomationValue value;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {AutomationValue(), "", true},
      {AutomationValue(true), "True", true},
      {AutomationValue(false), "False", true},
      {AutomationValue(std::int32_t{-7}), "-7", true},
      {AutomationValue(2.5), "2.5", true},
      {AutomationValue(-3.0), "-3", true},
      {AutomationValue(123456789.0), "123456789", true},
      {AutomationValue(1.0 / 3), "0.3333333333333333", true},
      {AutomationValue(1e20), "1e+20", true},
      {AutomationValue(-0.0), "0", true},
      {AutomationValue(std::u16string(u"中文")), kChineseGbk, true},
      {AutomationValue(AutomationValue::ByteArray{'a', 'b', 0, 'c'}), "ab",
       true},
      {AutomationValue(AutomationValue::ObjectRef()), "", false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite answer proves that to_text writes the flag both when it succeeds
    // and when it fails.
    bool ok = !c.ok;
    EXPECT_EQ(c.value.to_text(&ok), c.text) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// true reads as -1 in both forms. Reals truncate toward zero and clamp, so 1e12 gives kMax. A
// string converts only when the whole of it, apart from spaces around it, is one number. Empty
// text, trailing letters, inf, nan and a full-width digit all fail with 0, and so does a byte
// array.
TEST(AutomationValueTest, ToRealAndInteger) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    AutomationValue value;
    double real;
    std::int32_t integer;
    bool ok;
  };
  const Case cases[] = {
      {AutomationValue(), 0, 0, true},
      {AutomationValue(true), -1, -1, true},
      {AutomationValue(2.9), 2.9, 2, true},
      {AutomationValue(-2.9), -2.9, -2, true},
      {AutomationValue(1e12), 1e12, kMax, true},
      {AutomationValue(-1e12), -1e12, kMin, true},
      {AutomationValue(std::u16string(u"12.5")), 12.5, 12, true},
      {AutomationValue(std::u16string(u" -3 ")), -3, -3, true},
      {AutomationValue(std::u16string(u"+1e3")), 1000, 1000, true},
      {AutomationValue(std::u16string(u"")), 0, 0, false},
      {AutomationValue(std::u16string(u"abc")), 0, 0, false},
      {AutomationValue(std::u16string(u"12abc")), 0, 0, false},
      {AutomationValue(std::u16string(u"1.2.3")), 0, 0, false},
      {AutomationValue(std::u16string(u"--1")), 0, 0, false},
      {AutomationValue(std::u16string(u"inf")), 0, 0, false},
      {AutomationValue(std::u16string(u"nan")), 0, 0, false},
      {AutomationValue(std::u16string(u"１")), 0, 0, false},  // full-width
      {AutomationValue(AutomationValue::ByteArray{'1'}), 0, 0, false},
      {AutomationValue(AutomationValue::ObjectRef()), 0, 0, false},
  };
  for (const Case& c : cases) {
    // Used only as a label for failure messages; this call asks for no flag.
    const std::string label = c.value.to_text();
    bool ok = !c.ok;
    EXPECT_EQ(c.value.to_real(&ok), c.real) << label;
    EXPECT_EQ(ok, c.ok) << label;
    ok = !c.ok;
    EXPECT_EQ(c.value.to_integer(&ok), c.integer) << label;
    EXPECT_EQ(ok, c.ok) << label;
  }
  // NaN gives 0 when no flag is asked for, and kMin, the bottom of the range, passes through
  // unchanged.
  EXPECT_EQ(AutomationValue(std::nan("")).to_integer(), 0);
  EXPECT_EQ(AutomationValue(kMin).to_integer(), kMin);
}

// Numbers are true when nonzero, 0.5 included. Strings accept TRUE and false in any case, and "0"
// reads as false. "yes" fails, and so does an object reference.
TEST(AutomationValueTest, ToBoolean) {
  struct Case {
    AutomationValue value;
    bool flag;
    bool ok;
  };
  const Case cases[] = {
      {AutomationValue(), false, true},
      {AutomationValue(std::int32_t{0}), false, true},
      {AutomationValue(std::int32_t{2}), true, true},
      {AutomationValue(0.5), true, true},
      {AutomationValue(std::u16string(u"TRUE")), true, true},
      {AutomationValue(std::u16string(u"false")), false, true},
      {AutomationValue(std::u16string(u"0")), false, true},
      {AutomationValue(std::u16string(u"yes")), false, false},
      {AutomationValue(AutomationValue::ObjectRef()), false, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(c.value.to_boolean(&ok), c.flag) << c.value.to_text();
    EXPECT_EQ(ok, c.ok) << c.value.to_text();
  }
}

TEST(AutomationValueTest, ToBytesAndString) {
  using ByteArray = AutomationValue::ByteArray;
  const ByteArray with_zero = {0x41, 0x00, 0xFF};
  bool ok = false;
  EXPECT_EQ(AutomationValue(with_zero).to_bytes(&ok), with_zero);
  EXPECT_TRUE(ok);
  const AutomationValue kept(with_zero);
  EXPECT_EQ(kept.to_bytes(), with_zero);
  EXPECT_EQ(kept.to_bytes(), with_zero);  // a kept value is read, not emptied
  // A string becomes its GBK bytes, here 0xD6 0xD0 for one character, and the real 3.0 becomes its
  // text, the single byte '3'.
  EXPECT_EQ(AutomationValue(std::u16string(u"中")).to_bytes(),
            (ByteArray{0xD6, 0xD0}));
  EXPECT_EQ(AutomationValue(3.0).to_bytes(), (ByteArray{'3'}));
  EXPECT_TRUE(AutomationValue(AutomationValue::ObjectRef()).to_bytes(&ok)
                  .empty());
  EXPECT_FALSE(ok);

  // Copies of a byte array share its buffer. Taking the bytes out of the
  // last value that holds them moves them; taking them out of one of
  // several copies leaves the others their bytes.
  std::vector<std::uint8_t> big(100000, 0x7F);
  const std::uint8_t* buffer = big.data();
  AutomationValue first(std::move(big));
  // The copy shares the byte buffer instead of duplicating it, as the pointer check on the next
  // line shows.
  AutomationValue second = first;
  EXPECT_EQ(std::get<ByteArray>(second.variant()).data(), buffer);
  // first is not the last holder, so taking its bytes out copies them to a fresh buffer and leaves
  // first empty.
  const std::vector<std::uint8_t> copied = std::move(first).to_bytes();
  EXPECT_NE(copied.data(), buffer);
  EXPECT_EQ(copied, std::vector<std::uint8_t>(100000, 0x7F));
  EXPECT_TRUE(first.is_empty());
  EXPECT_EQ(second.to_bytes(), copied);
  // second is now the only holder, so taking its bytes out hands over the original buffer itself.
  const std::vector<std::uint8_t> moved = std::move(second).to_bytes();
  EXPECT_EQ(moved.data(), buffer);
  EXPECT_EQ(moved, copied);

  EXPECT_EQ(AutomationValue(std::int32_t{5}).to_string(), u"5");
  EXPECT_EQ(AutomationValue(ByteArray{0xD6, 0xD0}).to_string(), u"中");
  EXPECT_EQ(AutomationValue(std::u16string(u"a\0b", 3)).to_string(),
            std::u16string(u"a\0b", 3));  // unchanged when already a string
  EXPECT_EQ(AutomationValue(AutomationValue::ObjectRef()).to_string(&ok),
            u"");
  EXPECT_FALSE(ok);
  // A value that holds no object reference yields a null object.
  EXPECT_EQ(AutomationValue(std::int32_t{1}).to_object(), nullptr);
}

}  // namespace
}  // namespace zelvora

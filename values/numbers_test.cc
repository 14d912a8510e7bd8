/*
 * Checks the number primitives at wrap, sign and range edges: truncation and saturation of Reals,
 * remainders that keep the dividend's sign, and 32-bit shifts and masks.
 */
#include "values/numbers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

constexpr Integer kMin = std::numeric_limits<Integer>::min();
constexpr Integer kMax = std::numeric_limits<Integer>::max();

TEST(NumbersTest, TruncateReal) {
  struct Case {
    Real x;
    Integer expected;
  };
  // 10.0 * 4.0 / 3.0 is 13.33 and truncates to 13; 2147483647.9 lies below kMax + 1, so the plain
  // cast gives kMax, and -2147483648.9 lies above kMin - 1, so it gives kMin.
  const Case cases[] = {
      {3.0 * 4.0 / 3.0, 4},
      {10.0 * 4.0 / 3.0, 13},
      {9.33, 9},
      {-2.5, -2},
      {-0.9, 0},
      {2147483647.9, kMax},
      {-2147483648.9, kMin},
      // Beyond the 32-bit range the result saturates instead of being
      // undefined.
      {1e10, kMax},
      {-1e10, kMin},
      {std::numeric_limits<Real>::infinity(), kMax},
      {-std::numeric_limits<Real>::infinity(), kMin},
      {std::numeric_limits<Real>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_real(c.x), c.expected) << c.x;
  }
}

// 10 by -3 gives 1 and -10 by 3 gives -1, because the result follows the sign of the dividend
// only.
TEST(NumbersTest, RealRemainderKeepsSignOfDividend) {
  EXPECT_EQ(real_remainder(10, 3), 1);
  EXPECT_EQ(real_remainder(-10, 3), -1);
  EXPECT_EQ(real_remainder(10, -3), 1);
  EXPECT_EQ(real_remainder(4, 3), 1);
  EXPECT_EQ(real_remainder(6, 3), 0);
  EXPECT_DOUBLE_EQ(real_remainder(5.5, 2), 1.5);
}

TEST(NumbersTest, Shifts) {
  struct Case {
    const char* name;
    Integer result;
    Integer expected;
  };
  // Only the low 5 bits of n count: -1 becomes 31, so 1 moves into the sign bit, and 34 becomes 2.
  // Shifting -16 right by 2 complements it to 15, shifts that to 3 and complements back to -4.
  const Case cases[] = {
      {"left", shift_bits_left(1, 4), 16},
      {"left into sign bit", shift_bits_left(1, 31), kMin},
      {"left drops high bits", shift_bits_left(0x40000001, 2), 4},
      {"left of negative", shift_bits_left(-1, 4), -16},
      {"left only low 5 bits of n", shift_bits_left(1, 33), 2},
      {"left by 32 is by 0", shift_bits_left(5, 32), 5},
      {"left by negative n", shift_bits_left(1, -1), kMin},
      {"right", shift_bits_right(256, 4), 16},
      {"right copies sign", shift_bits_right(-16, 2), -4},
      {"right of -1", shift_bits_right(-1, 31), -1},
      {"right of min", shift_bits_right(kMin, 31), -1},
      {"right only low 5 bits of n", shift_bits_right(64, 34), 16},
      {"right by 32 is by 0", shift_bits_right(-7, 32), -7},
      {"right of max", shift_bits_right(kMax, 30), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// -256 is 0xFFFFFF00 in 32 bits, so its low byte is 0, while -1 gives 255.
TEST(NumbersTest, BitsAndBytes) {
  EXPECT_EQ(and_bits(0xF0F0, 0x0FF0), 0x00F0);
  EXPECT_EQ(and_bits(-1, kMin), kMin);
  EXPECT_EQ(low_byte(0x1234), 0x34);
  EXPECT_EQ(low_byte(-1), 255);
  EXPECT_EQ(low_byte(-256), 0);
}

}  // namespace
}  // namespace zelvora

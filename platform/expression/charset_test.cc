/*
 * Checks the range-set algebra against hand-worked results: SetAlgebra runs each operation on
 * ranges given out of order, overlapping, touching or at the ends of the 16-bit units and compares
 * the exact normalised ranges, and Meets checks overlap in both argument orders.
 */
#include "platform/expression/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

// Each operation on sets given out of order, overlapping and touching, and
// at the ends of the 16-bit units, where an off-by-one loses or adds a
// character.
TEST(ExpressionCharset, SetAlgebra) {
  // Each operation runs while the table is built, so `got` already holds its result, and
  // `expected` is written in normalised form.
  struct Case {
    const char* name;
    CharSet got, expected;
  };
  // The range {'c','f'} lies wholly inside {'a','z'}, and the digits come after the letters, so
  // each operation must both absorb a nested range and sort.
  const CharSet digits_and_letters = {{'a', 'z'}, {'0', '9'}, {'c', 'f'}};
  const std::vector<Case> cases = {
      {"normalised merges overlapping and touching ranges",
       normalised({{'m', 'p'}, {'a', 'c'}, {'d', 'f'}, {'b', 'b'}, {'o', 'z'}}),
       {{'a', 'f'}, {'m', 'z'}}},
      {"normalised keeps a gap of one", normalised({{1, 2}, {4, 5}}),
       {{1, 2}, {4, 5}}},
      {"complement of nothing is every unit", complement({}),
       {{0, kMaxUnit}}},
      {"complement of every unit is nothing", complement({{0, kMaxUnit}}), {}},
      {"complement keeps the top unit", complement({{0, 0xFFFE}}),
       {{kMaxUnit, kMaxUnit}}},
      {"complement at both ends", complement({{0, 9}, {0xFFF0, kMaxUnit}}),
       {{10, 0xFFEF}}},
      {"complement of unsorted ranges", complement({{'b', 'b'}, {'a', 'a'}}),
       {{0, 'a' - 1}, {'c', kMaxUnit}}},
      {"intersection", intersection(digits_and_letters, {{'5', 'c'}}),
       {{'5', '9'}, {'a', 'c'}}},
      {"intersection with nothing", intersection(digits_and_letters, {}), {}},
      {"difference splits a range", difference({{'a', 'z'}}, {{'k', 'k'}}),
       {{'a', 'j'}, {'l', 'z'}}},
      {"difference at the top unit", difference({{0xFFFE, kMaxUnit}},
                                                {{kMaxUnit, kMaxUnit}}),
       {{0xFFFE, 0xFFFE}}},
      {"united", united({{'a', 'c'}}, {{'d', 'd'}, {'x', 'y'}}),
       {{'a', 'd'}, {'x', 'y'}}},
      {"units_of", units_of(u"cabz\uFFFF"),
       {{'a', 'c'}, {'z', 'z'}, {kMaxUnit, kMaxUnit}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ExpressionCharset, Meets) {
  struct Case {
    CharSet a, b;
    bool expected;
  };
  // The third case straddles {'b','w'} with a unit on each side without sharing one; the last
  // meets every unit against the empty set.
  const std::vector<Case> cases = {
      {{{'a', 'c'}}, {{'c', 'e'}}, true},
      {{{'a', 'c'}}, {{'d', 'e'}}, false},
      {{{'x', 'x'}, {'a', 'a'}}, {{'b', 'w'}}, false},
      {{}, {{0, kMaxUnit}}, false},
  };
  // Each case is tried with its sets swapped, since a shared unit does not depend on which set
  // comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(meets(c.a, c.b), c.expected);
    EXPECT_EQ(meets(c.b, c.a), c.expected);
  }
}

}  // namespace
}  // namespace zelvora

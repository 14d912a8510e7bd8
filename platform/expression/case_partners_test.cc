#include "platform/expression/case_partners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

// Which split case partners a set meets on one side only, and which of
// them the pattern language counts as equal to the set's units.
TEST(ExpressionCasePartners, SidesOfTheSplits) {
  struct Case {
    const char* name;
    CharSet set;
    CharSet one_sided, equal;
  };
  const std::vector<Case> cases = {
      {"k: the Kelvin sign is apart", units_of(u"k"), units_of(u"Kk\u212A"),
       units_of(u"Kk")},
      {"Kelvin sign alone", units_of(u"\u212A"), units_of(u"Kk\u212A"),
       units_of(u"\u212A")},
      {"both sides: the engines are right", units_of(u"k\u212A"), {}, {}},
      {"no partners", units_of(u"abz"), {}, {}},
      {"a-z meets k and s on one side", {{'a', 'z'}},
       units_of(u"KkSs\u017F\u212A"), units_of(u"KkSs")},
      {"sharp s", units_of(u"\u00DF"), units_of(u"\u00DF\u1E9E"),
       units_of(u"\u00DF")},
      {"theta symbol", units_of(u"\u03D1"),
       units_of(u"\u0398\u03B8\u03D1\u03F4"), units_of(u"\u0398\u03B8\u03D1")},
      {"title-case Greek with iota", units_of(u"\u1FFC"),
       units_of(u"\u1FF3\u1FFC"), units_of(u"\u1FFC")},
  };
  for (const Case& c : cases) {
    const CaseSides sides = case_sides(c.set);
    EXPECT_EQ(sides.one_sided, c.one_sided) << c.name;
    EXPECT_EQ(sides.equal, c.equal) << c.name;
  }
}

}  // namespace
}  // namespace zelvora

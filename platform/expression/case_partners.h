// Where the two engines' case folding departs from the pattern language's.
//
// Under IgnoreCase the pattern language treats two units as equal when their
// upper-case forms are (a unit whose upper case is not one unit, or is ASCII
// while the unit is not, stands for itself). Both engines fold by Unicode
// case folding instead, which agrees with that everywhere except on a few
// sets of units the engines fold into one and the pattern language splits
// in two: k and K, but not the Kelvin sign; s and S, but not long s; and so
// on. The translator writes those units out itself; this unit tells it
// which ones a set touches.
#ifndef ZELVORA_PLATFORM_EXPRESSION_CASE_PARTNERS_H_
#define ZELVORA_PLATFORM_EXPRESSION_CASE_PARTNERS_H_

#include "platform/expression/charset.h"

namespace zelvora {

// How a set meets the split case partners. `one_sided`: the units of every
// split that the set meets on one side only, where the engines' folding and
// the pattern language differ; `equal`: those of them that the pattern
// language counts as equal to a unit of the set. Both empty when the set
// meets each split on both sides or on neither: the engines then fold it
// right.
struct CaseSides {
  CharSet one_sided, equal;
};

CaseSides case_sides(const CharSet& set);

// The units of the split case partners whose both halves lie wholly in
// `set`: the engines fold each such split only into itself.
CharSet whole_splits_in(const CharSet& set);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_CASE_PARTNERS_H_

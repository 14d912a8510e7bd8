#include "platform/expression/case_partners.h"

#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {

namespace {

// One set the engines fold into one: `first` and `second` are its two
// halves, each a set of units the pattern language counts as equal.
struct CaseSplit {
  std::u16string_view first, second;
};

const CaseSplit kCaseSplits[] = {
    {u"Kk", u"\u212A"},                  // Kelvin sign
    {u"Ss", u"\u017F"},                  // long s
    {u"\u00C5\u00E5", u"\u212B"},        // Angstrom sign
    {u"\u00DF", u"\u1E9E"},              // sharp s, capital sharp s
    {u"\u0398\u03B8\u03D1", u"\u03F4"},  // theta and its symbols
    {u"\u03A9\u03C9", u"\u2126"},        // Ohm sign
    // Greek letters with a subscript iota, and their title-case forms.
    {u"\u1F80", u"\u1F88"}, {u"\u1F81", u"\u1F89"}, {u"\u1F82", u"\u1F8A"},
    {u"\u1F83", u"\u1F8B"}, {u"\u1F84", u"\u1F8C"}, {u"\u1F85", u"\u1F8D"},
    {u"\u1F86", u"\u1F8E"}, {u"\u1F87", u"\u1F8F"}, {u"\u1F90", u"\u1F98"},
    {u"\u1F91", u"\u1F99"}, {u"\u1F92", u"\u1F9A"}, {u"\u1F93", u"\u1F9B"},
    {u"\u1F94", u"\u1F9C"}, {u"\u1F95", u"\u1F9D"}, {u"\u1F96", u"\u1F9E"},
    {u"\u1F97", u"\u1F9F"}, {u"\u1FA0", u"\u1FA8"}, {u"\u1FA1", u"\u1FA9"},
    {u"\u1FA2", u"\u1FAA"}, {u"\u1FA3", u"\u1FAB"}, {u"\u1FA4", u"\u1FAC"},
    {u"\u1FA5", u"\u1FAD"}, {u"\u1FA6", u"\u1FAE"}, {u"\u1FA7", u"\u1FAF"},
    {u"\u1FB3", u"\u1FBC"}, {u"\u1FC3", u"\u1FCC"}, {u"\u1FF3", u"\u1FFC"},
};

// The splits as sets, made once: the translator asks about every literal
// of a case-ignoring pattern.
struct SplitSets {
  CharSet first, second, both;
};

const std::vector<SplitSets>& split_sets() {
  static const std::vector<SplitSets> sets = [] {
    std::vector<SplitSets> out;
    for (const CaseSplit& split : kCaseSplits) {
      CharSet first = units_of(split.first);
      CharSet second = units_of(split.second);
      CharSet both = united(first, second);
      out.push_back({std::move(first), std::move(second), std::move(both)});
    }
    return out;
  }();
  return sets;
}

}  // namespace

CaseSides case_sides(const CharSet& set) {
  CaseSides out;
  for (const SplitSets& split : split_sets()) {
    const bool meets_first = meets(set, split.first);
    if (meets_first == meets(set, split.second)) continue;
    out.one_sided = united(out.one_sided, split.both);
    out.equal = united(out.equal, meets_first ? split.first : split.second);
  }
  return out;
}

CharSet whole_splits_in(const CharSet& set) {
  CharSet out;
  for (const SplitSets& split : split_sets()) {
    if (intersection(set, split.both) == split.both) {
      out = united(out, split.both);
    }
  }
  return out;
}

}  // namespace zelvora

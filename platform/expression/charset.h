// Sets of characters as the expression translator builds them: sorted,
// merged lists of inclusive ranges of UTF-16 units, and the set algebra a
// class of the pattern language needs (union, intersection, difference and
// the complement within the 16-bit units). The ranges are plain values, so
// every routine returns a new set and leaves its arguments alone.
#ifndef ZELVORA_PLATFORM_EXPRESSION_CHARSET_H_
#define ZELVORA_PLATFORM_EXPRESSION_CHARSET_H_

#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {

// The highest UTF-16 unit: the end of every complement.
inline constexpr char32_t kMaxUnit = 0xFFFF;

// Characters first to second, both included.
using CharRange = std::pair<char32_t, char32_t>;
// A set as ranges. The routines below accept ranges in any order, with
// overlaps; normalised() gives the canonical form.
using CharSet = std::vector<CharRange>;

// `set` sorted, with overlapping and adjacent ranges merged.
CharSet normalised(CharSet set);

// Every unit up to kMaxUnit that is not in `set`, normalised.
CharSet complement(const CharSet& set);

// The units in both sets, normalised.
CharSet intersection(const CharSet& a, const CharSet& b);

// The units of `a` that are not in `b`.
CharSet difference(const CharSet& a, const CharSet& b);

// The units in either set, normalised.
CharSet united(CharSet a, const CharSet& b);

// The set of the units of `units`, normalised.
CharSet units_of(std::u16string_view units);

// True when the two sets share a unit.
bool meets(const CharSet& a, const CharSet& b);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_CHARSET_H_

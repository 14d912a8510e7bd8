/*
 * Builds each operation on normalised(): complement fills the gaps between sorted ranges,
 * difference intersects with the complement, united appends then normalises, and meets scans range
 * pairs directly.
 */
#include "platform/expression/charset.h"

#include <algorithm>

namespace zelvora {

CharSet normalised(CharSet set) {
  std::sort(set.begin(), set.end());
  CharSet out;
  for (const CharRange& r : set) {
    // A range joins the last when it starts at most one past its end: {a,c},{d,f} give {a,f};
    // {1,2},{4,5} stay apart.
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

CharSet complement(const CharSet& set) {
  CharSet out;
  char32_t next = 0;
  for (const CharRange& r : normalised(set)) {
    if (r.first > next) out.push_back({next, r.first - 1});
    // A range ending at kMaxUnit leaves next past it, so no tail is added.
    next = r.second + 1;
  }
  if (next <= kMaxUnit) out.push_back({next, kMaxUnit});
  return out;
}

CharSet intersection(const CharSet& a, const CharSet& b) {
  CharSet out;
  const CharSet ys = normalised(b);
  for (const CharRange& x : normalised(a)) {
    for (const CharRange& y : ys) {
      const char32_t lo = std::max(x.first, y.first);
      const char32_t hi = std::min(x.second, y.second);
      if (lo <= hi) out.push_back({lo, hi});
    }
  }
  return out;
}

CharSet difference(const CharSet& a, const CharSet& b) {
  return intersection(a, complement(b));
}

CharSet united(CharSet a, const CharSet& b) {
  a.insert(a.end(), b.begin(), b.end());
  return normalised(a);
}

CharSet units_of(std::u16string_view units) {
  CharSet out;
  for (char16_t unit : units) out.push_back({unit, unit});
  return normalised(out);
}

// Pairs are scanned unnormalised, so input order does not matter; an empty set meets nothing.
bool meets(const CharSet& a, const CharSet& b) {
  for (const CharRange& x : a) {
    for (const CharRange& y : b) {
      if (std::max(x.first, y.first) <= std::min(x.second, y.second)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace zelvora

/*
 * Counts and appends to a TextList; the count stops at the largest Integer instead of wrapping.
 */
#include "values/text_list.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace zelvora {

Integer list_count(const TextList& list) {
  constexpr size_t kMax = std::numeric_limits<Integer>::max();
  return static_cast<Integer>(std::min(list.size(), kMax));
}

void list_append(TextList& list, const Text& text) { list.push_back(text); }

}  // namespace zelvora

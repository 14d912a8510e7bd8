/*
 * Manages the span store of a RunResult and the match views that point into it. Because
 * reserve_spans may swap in a new buffer, list_matches has to run after the last span is written,
 * or its views would point into a freed store.
 */
#include "platform/expression/run.h"

#include <algorithm>

#include "base/huge_pages.h"

namespace zelvora {

void reserve_spans(RunResult& result, std::size_t more) {
  std::vector<MatchSpan>& spans = result.spans;
  if (spans.capacity() - spans.size() >= more) return;
  constexpr std::size_t kFirstCapacity = 64;
  // The new size is the largest of the spans needed, twice the old capacity, and 64. For example,
  // size 64, capacity 64 and more 3 give 128.
  const std::size_t wanted = std::max(
      {spans.size() + more, 2 * spans.capacity(), kFirstCapacity});
  std::vector<MatchSpan> bigger;
  reserve_for_huge_pages(bigger, wanted);
  bigger.assign(spans.begin(), spans.end());
  spans.swap(bigger);
}

void list_matches(RunResult& result, std::size_t count, int groups) {
  const std::vector<MatchSpan>& spans = result.spans;
  std::vector<ExpressionMatch>& matches = result.matches;
  const std::size_t width = static_cast<std::size_t>(groups) + 1;
  reserve_for_huge_pages(matches, count);
  for (std::size_t k = 0; k < count; ++k) {
    // Match k's spans start at k * (groups + 1). With two groups, match 1 begins at span 3, whole
    // span first, then its groups.
    const MatchSpan* first = spans.data() + k * width;
    matches.push_back(
        {first[0], std::span<const MatchSpan>(first + 1, width - 1)});
  }
}

}  // namespace zelvora

#include "base/huge_pages.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Small buffers keep their size; large ones grow to fill whole huge pages
// with room for the allocator's header, never shrinking; sizes that would
// overflow are left alone.
TEST(HugePagesTest, CapacityRoundsLargeBuffersToWholeHugePages) {
  struct Case {
    std::size_t count;
    std::size_t element_size;
  };
  const std::size_t kMax = std::numeric_limits<std::size_t>::max();
  const Case cases[] = {
      {0, 1},
      {1, 1},
      {1000, 8},
      {(256 << 10) - 1, 1},
      {256 << 10, 1},
      {kHugePage, 1},
      {kHugePage - 64, 1},
      {3 * kHugePage + 5, 2},
      {100000, 24},
      {kMax / 2, 1},
      {kMax, 1},
      {5, 0},
  };
  for (const Case& c : cases) {
    const std::size_t capacity = huge_page_capacity(c.count, c.element_size);
    EXPECT_GE(capacity, c.count) << c.count << " x " << c.element_size;
    if (c.element_size == 0 || c.count > kMax / c.element_size - kHugePage) {
      EXPECT_EQ(capacity, c.count) << c.count;
      continue;
    }
    const std::size_t bytes = c.count * c.element_size;
    if (bytes < (256 << 10)) {
      EXPECT_EQ(capacity, c.count) << c.count << " x " << c.element_size;
      continue;
    }
    // The block, with 64 bytes to spare, ends within a huge page of the
    // next boundary and no more than one element short of it.
    const std::size_t block = capacity * c.element_size + 64;
    const std::size_t boundary =
        (block + kHugePage - 1) / kHugePage * kHugePage;
    EXPECT_LT(boundary - block, c.element_size)
        << c.count << " x " << c.element_size;
  }
}

// The helper leaves the contents and reserves at least what was asked for,
// for strings and vectors of any element size.
TEST(HugePagesTest, ReserveKeepsContentsAndMakesRoom) {
  std::string text = "kept";
  reserve_for_huge_pages(text, 3 << 20);
  EXPECT_EQ(text, "kept");
  EXPECT_GE(text.capacity(), std::size_t{3} << 20);

  std::u16string units = u"kept";
  reserve_for_huge_pages(units, 10);
  EXPECT_EQ(units, u"kept");
  EXPECT_GE(units.capacity(), 10u);

  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Span> spans = {{1, 2}};
  reserve_for_huge_pages(spans, 200000);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].end, 2u);
  EXPECT_GE(spans.capacity(), 200000u);

  std::vector<std::uint8_t> empty;
  reserve_for_huge_pages(empty, 0);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace zelvora

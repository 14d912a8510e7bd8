#include "base/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zelvora {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Buffers smaller than this keep their size. From here on one huge page,
// zeroed in one go, costs less than a fault for each of the small pages it
// replaces.
constexpr std::size_t kRoundUpFrom = std::size_t{256} << 10;
// Room left in the last huge page for the allocator's header in front of a
// block (16 bytes in the C library's allocator) and a string's terminator.
constexpr std::size_t kAllocatorOverhead = 64;

#if defined(MADV_COLLAPSE)
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux 6.1 and later; older ones refuse it
#endif

}  // namespace

void ask_for_huge_pages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  static const std::uintptr_t page_bytes =
      static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The whole pages under the buffer: a block of the allocator starts just
  // after a header on the first page of its mapping, and that mapping's
  // first huge page must be hinted in full to be backed by one.
  const std::uintptr_t first = begin & ~(page_bytes - 1);
  const std::uintptr_t last =
      (begin + bytes + page_bytes - 1) & ~(page_bytes - 1);
  const std::uintptr_t mask = ~std::uintptr_t{kHugePageBytes - 1};
  if (((first + kHugePageBytes - 1) & mask) >= (last & mask)) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  if ((first & ~mask) == 0) {
    // The block starts a huge page (see huge_page_capacity), but the
    // allocator wrote its header there before this hint, so that page is
    // already backed by a small page and a fault would never put a huge page
    // there; have it made one now, while it is almost empty. A fault per
    // 4 KiB page of it would cost several times as much.
    madvise(reinterpret_cast<void*>(first), kHugePageBytes, kCollapse);
  }
#else
  static_cast<void>(data);
  static_cast<void>(bytes);
#endif
}

std::size_t huge_page_capacity(std::size_t count, std::size_t element_size) {
  if (element_size == 0 || count > SIZE_MAX / element_size - kHugePageBytes) {
    return count;
  }
  const std::size_t bytes = count * element_size;
  if (bytes < kRoundUpFrom) return count;
  const std::size_t mapped =
      (bytes + kAllocatorOverhead + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  return (mapped - kAllocatorOverhead) / element_size;
}

}  // namespace zelvora

/*
 * Rounds the buffer's start up and its end down to 2 MiB boundaries and passes only the whole huge
 * pages between them to madvise, ignoring its result. Where MADV_HUGEPAGE is not defined, it does
 * nothing.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelvora {

void ask_for_huge_pages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t mask = ~std::uintptr_t{kHugePageBytes - 1};
  // E.g. a begin of 0x1100000 with 5 MiB gives first 0x1200000 and last 0x1600000, so 4 MiB is
  // advised.
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & mask;
  const std::uintptr_t last = (begin + bytes) & mask;
  if (first < last) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#else
  static_cast<void>(data);
  static_cast<void>(bytes);
#endif
}

}  // namespace zelvora

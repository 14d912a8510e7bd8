// Hints for large buffers that are about to be filled. They need nothing but
// the C library, so code at any level may use them.
//
// Filling a buffer of several megabytes otherwise spends much of its time
// taking one fault per 4 KiB page. A huge page can back only a 2 MiB-aligned
// stretch, and the allocator does not align large blocks, so a buffer gets
// huge pages everywhere only when it is both sized with huge_page_capacity
// and hinted with ask_for_huge_pages. reserve_for_huge_pages does both:
//
//   reserve_for_huge_pages(text, size);
#ifndef ZELVORA_BASE_HUGE_PAGES_H_
#define ZELVORA_BASE_HUGE_PAGES_H_

#include <cstddef>

namespace zelvora {

// Asks the system to back the 2 MiB-aligned parts of the pages that
// [data, data + bytes) lies on with huge pages. Only a hint: nothing else
// changes, whether or not it is taken; a buffer with no whole aligned huge
// page inside its pages is left alone.
void ask_for_huge_pages(void* data, std::size_t bytes);

// The capacity, in elements of `element_size` bytes, to reserve for a
// buffer that will hold up to `count` of them. From 256 KiB on, `count`
// rounded up so that the block the allocator maps, with its own header and a
// string's terminator, is a whole number of huge pages: the system places
// such a mapping on a huge-page boundary, so none of it is left to small
// pages. Below that, `count` itself. Never less than `count`.
std::size_t huge_page_capacity(std::size_t count, std::size_t element_size);

// Reserves room in `buffer` (a std::vector or std::basic_string) for at
// least `count` elements, sized with huge_page_capacity, and hints the
// reserved block with ask_for_huge_pages. The contents stay as they are.
template <typename Buffer>
void reserve_for_huge_pages(Buffer& buffer, std::size_t count) {
  constexpr std::size_t kElementSize = sizeof(typename Buffer::value_type);
  buffer.reserve(huge_page_capacity(count, kElementSize));
  ask_for_huge_pages(buffer.data(), buffer.capacity() * kElementSize);
}

}  // namespace zelvora

#endif  // ZELVORA_BASE_HUGE_PAGES_H_

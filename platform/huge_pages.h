// A hint for large buffers that are about to be filled. It needs nothing but
// the C library, so code at any level may use it.
#ifndef ZELVORA_PLATFORM_HUGE_PAGES_H_
#define ZELVORA_PLATFORM_HUGE_PAGES_H_

#include <cstddef>

namespace zelvora {

// Asks the system to back the 2 MiB-aligned parts of [data, data + bytes)
// with huge pages. Filling a buffer of several megabytes otherwise spends
// much of its time taking one fault per 4 KiB page. Only a hint: nothing
// else changes, whether or not it is taken; a buffer with no whole aligned
// huge page inside is left alone.
void ask_for_huge_pages(void* data, std::size_t bytes);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HUGE_PAGES_H_

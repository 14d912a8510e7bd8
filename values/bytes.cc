/*
 * Converts between Bytes and Text, and slices, builds, compares and indexes Bytes. Each function
 * returns a new value, except set_byte, which writes one byte in place. Positions are 1-based, and
 * out-of-range arguments are clamped or ignored rather than failing.
 */
#include "values/bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/huge_pages.h"

namespace zelvora {

Bytes to_bytes(const Text& text) { return Bytes(text.begin(), text.end()); }

Text bytes_to_text(const Bytes& bytes) {
  // memchr and a plain copy: this runs over whole pages.
  const char* const data = reinterpret_cast<const char*>(bytes.data());
  // An empty vector may have no data pointer, so memchr runs only on non-empty bytes; when no zero
  // byte is found, the whole size is kept.
  const void* zero =
      bytes.empty() ? nullptr : std::memchr(data, 0, bytes.size());
  const size_t length =
      zero ? static_cast<size_t>(static_cast<const char*>(zero) - data)
           : bytes.size();
  Text text;
  reserve_for_huge_pages(text, length);
  text.append(data, length);
  return text;
}

Integer bytes_length(const Bytes& bytes) {
  constexpr size_t kMax = std::numeric_limits<Integer>::max();
  return static_cast<Integer>(std::min(bytes.size(), kMax));
}

Bytes bytes_mid(const Bytes& bytes, Integer start, Integer count) {
  // Work in 64 bits so that no clamp can overflow.
  const std::int64_t length = static_cast<std::int64_t>(bytes.size());
  // Example with 3 bytes: start 0 clamps to 1, giving first 0; start 5 clamps to 4, giving first
  // 3, so n becomes 0 and the result is empty.
  const std::int64_t first = std::clamp<std::int64_t>(start, 1, length + 1) - 1;
  const std::int64_t n =
      std::min<std::int64_t>(std::max<Integer>(count, 0), length - first);
  return Bytes(bytes.begin() + first, bytes.begin() + first + n);
}

Bytes blank_bytes(Integer count) {
  return count > 0 ? Bytes(static_cast<size_t>(count), 0) : Bytes();
}

Bytes concat_bytes(std::initializer_list<std::span<const std::uint8_t>> parts) {
  size_t total = 0;
  for (std::span<const std::uint8_t> part : parts) total += part.size();
  Bytes result;
  result.reserve(total);
  for (std::span<const std::uint8_t> part : parts) {
    result.insert(result.end(), part.begin(), part.end());
  }
  return result;
}

Boolean bytes_equal(const Bytes& a, const Bytes& b) { return a == b; }

Integer byte_at(const Bytes& bytes, Integer index) {
  // Testing index < 1 first keeps a negative index from being cast to a huge size_t.
  if (index < 1 || static_cast<size_t>(index) > bytes.size()) return 0;
  return bytes[static_cast<size_t>(index) - 1];
}

void set_byte(Bytes& bytes, Integer index, Integer value) {
  if (index < 1 || static_cast<size_t>(index) > bytes.size()) return;
  bytes[static_cast<size_t>(index) - 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace zelvora

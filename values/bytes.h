// Primitives on Bytes. None of them fails or changes its inputs.
#ifndef ZELVORA_VALUES_BYTES_H_
#define ZELVORA_VALUES_BYTES_H_

#include <initializer_list>
#include <span>

#include "values/value_types.h"

namespace zelvora {

// The bytes of `text`; empty for an empty text.
Bytes to_bytes(const Text& text);

// The bytes in front of the first zero byte (all of them when there is
// none) as a Text.
Text bytes_to_text(const Bytes& bytes);

// Number of bytes.
Integer bytes_length(const Bytes& bytes);

// `count` bytes from byte `start` on. `start` is clamped into 1..length+1, a
// negative count counts as 0 and a count past the end is shortened.
Bytes bytes_mid(const Bytes& bytes, Integer start, Integer count);

// `count` zero bytes; empty when count <= 0.
Bytes blank_bytes(Integer count);

// The parts one after the other.
Bytes concat_bytes(std::initializer_list<std::span<const std::uint8_t>> parts);

// True when both hold the same bytes.
Boolean bytes_equal(const Bytes& a, const Bytes& b);

// Byte `index` (1-based, 1..length) as 0 to 255; callers keep the index in
// range, and an index outside it reads 0.
Integer byte_at(const Bytes& bytes, Integer index);

// Stores the low 8 bits of `value` at byte `index` (1-based); an index
// outside 1..length changes nothing.
void set_byte(Bytes& bytes, Integer index, Integer value);

}  // namespace zelvora

#endif  // ZELVORA_VALUES_BYTES_H_

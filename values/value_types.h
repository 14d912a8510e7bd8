// The value types every routine of the tool passes around.
//
// Text is a run of bytes in the GBK code page: a byte of 0x80 or above opens
// a two-byte character. A Text never holds a zero byte; the routines that
// make a Text from outside data (bytes_to_text, the code-page conversions)
// stop at the first zero. An empty std::string is the one empty Text, so an
// absent value and an empty one are the same thing.
//
// Bytes may hold any byte, zero included. Positions handed to the
// primitives are 1-based byte positions; a search that finds nothing gives -1.
#ifndef ZELVORA_VALUES_VALUE_TYPES_H_
#define ZELVORA_VALUES_VALUE_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zelvora {

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;
using TextList = std::vector<Text>;
using Integer = std::int32_t;
using Real = double;
using Boolean = bool;

}  // namespace zelvora

#endif  // ZELVORA_VALUES_VALUE_TYPES_H_

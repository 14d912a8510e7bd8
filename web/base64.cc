#include "web/base64.h"

#include <cstddef>
#include <cstdint>

namespace zelvora {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the four characters for three bytes, of which `count` (1 to 3)
// are real; the characters that only cover padding become "=".
void append_group(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                  size_t count, Text& out) {
  const std::uint32_t group = (std::uint32_t{b0} << 16) |
                              (std::uint32_t{b1} << 8) | std::uint32_t{b2};
  out.push_back(kAlphabet[(group >> 18) & 63]);
  out.push_back(kAlphabet[(group >> 12) & 63]);
  out.push_back(count > 1 ? kAlphabet[(group >> 6) & 63] : '=');
  out.push_back(count > 2 ? kAlphabet[group & 63] : '=');
}

}  // namespace

Text base64_encode(const Bytes& bytes) {
  const size_t n = bytes.size();
  Text out;
  out.reserve((n + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    append_group(bytes[i], bytes[i + 1], bytes[i + 2], 3, out);
  }
  const size_t rest = n - i;
  if (rest == 1) append_group(bytes[i], 0, 0, 1, out);
  if (rest == 2) append_group(bytes[i], bytes[i + 1], 0, 2, out);
  return out;
}

}  // namespace zelvora

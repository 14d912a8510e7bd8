// Fuzzes base64_encode: the length, the alphabet and padding, and that the
// text decodes back to the bytes.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "web/base64.h"

namespace zelvora {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The test's own reading of RFC 4648, to check the encoder against.
Bytes decode(const Text& text) {
  Bytes bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    if (c == '=') break;
    const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
    fuzz_check(at != nullptr, "only alphabet characters and padding");
    bits = (bits << 6) | static_cast<std::uint32_t>(at - kAlphabet);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
    }
  }
  return bytes;
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace zelvora;
  const Bytes bytes(data, data + size);
  const Text text = base64_encode(bytes);
  fuzz_check(text.size() == 4 * ((size + 2) / 3), "4 characters per 3 bytes");
  const std::size_t padding = (3 - size % 3) % 3;
  fuzz_check(text.find('=') == (padding ? text.size() - padding : Text::npos),
             "padding only at the end");
  fuzz_check(decode(text) == bytes, "the text decodes to the bytes");
  return 0;
}

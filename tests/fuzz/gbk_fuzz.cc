// Fuzzes the GBK conversions: decoding never stops early or drops input,
// encoding never yields a zero byte, and text that came out of an encoding
// survives a decode and encode unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  const std::string_view gbk(reinterpret_cast<const char*>(bytes), size);
  const std::u16string utf16 = gbk_to_utf16(gbk);
  fuzz_check(utf16.size() <= gbk.size(), "one unit at most per byte");
  fuzz_check(gbk.empty() == utf16.empty(), "decoding drops nothing");

  const std::string encoded = utf16_to_gbk(utf16);
  fuzz_check(encoded.find('\0') == std::string::npos, "no zero byte in a Text");
  fuzz_check(utf16_to_gbk(gbk_to_utf16(encoded)) == encoded,
             "encoded text round-trips");

  // The same bytes read as UTF-16 units: any unit, lone surrogates included.
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  const std::string from_units = utf16_to_gbk(units);
  fuzz_check(from_units.find('\0') == std::string::npos,
             "no zero byte from any units");
  fuzz_check(from_units.size() <= 2 * units.size(), "two bytes at most a unit");
  return 0;
}

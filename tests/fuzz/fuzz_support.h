// Shared by the fuzz targets: how they draw numbers and texts from the
// fuzzer's bytes, and how they stop on a broken promise.
#ifndef ZELVORA_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define ZELVORA_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

namespace zelvora {

// Stops the run with `what` when `holds` is false, so that libFuzzer keeps
// the input as a crash.
inline void fuzz_check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// A position or count: mostly near `length`, sometimes any 32-bit value,
// so both the ordinary range and the overflow edges are reached.
inline std::int32_t fuzz_position(FuzzedDataProvider& data, std::size_t length) {
  if (data.ConsumeBool()) return data.ConsumeIntegral<std::int32_t>();
  const std::int64_t top = static_cast<std::int64_t>(length) + 3;
  return static_cast<std::int32_t>(
      data.ConsumeIntegralInRange<std::int64_t>(-3, top));
}

// A short text that may hold any byte but zero, which a Text never holds.
inline std::string fuzz_short_text(FuzzedDataProvider& data,
                                   std::size_t max_length = 8) {
  std::string text = data.ConsumeRandomLengthString(max_length);
  return text.substr(0, text.find('\0'));
}

// True when every byte of `text` is below 0x80, so that none is the lead
// or the second byte of a two-byte character.
inline bool fuzz_is_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace zelvora

#endif  // ZELVORA_TESTS_FUZZ_FUZZ_SUPPORT_H_

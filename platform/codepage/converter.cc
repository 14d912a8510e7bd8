/*
 * Opens one iconv descriptor per direction between GBK and this machine's byte order of UTF-16,
 * one per thread. Convert returns 0 or iconv's errno, and resets the descriptor after an
 * incomplete trailing sequence.
 */
#include "platform/codepage/converter.h"

#include <bit>
#include <cerrno>

namespace zelvora {
namespace {

constexpr const char* kGbk = "GBK";
// A named byte order makes each unit match char16_t in memory, with no byte-order mark.
constexpr const char* kUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

}  // namespace

Converter::Converter(const char* to, const char* from)
    : cd_(iconv_open(to, from)) {}

Converter::~Converter() {
  if (valid()) iconv_close(cd_);
}

int Converter::convert(char** in, size_t* in_left, char** out,
                       size_t* out_left) {
  if (iconv(cd_, in, in_left, out, out_left) != static_cast<size_t>(-1)) {
    return 0;
  }
  // Kept before the reset call below, which could overwrite errno.
  const int error = errno;
  if (error == EINVAL) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  return error;
}

Converter& gbk_decoder() {
  thread_local Converter converter(kUtf16, kGbk);
  return converter;
}

Converter& gbk_encoder() {
  thread_local Converter converter(kGbk, kUtf16);
  return converter;
}

}  // namespace zelvora

// One iconv descriptor between GBK and the machine's UTF-16, for the code
// page's decoder and encoder. Each thread keeps one per direction, opened on
// first use and closed when the thread ends.
//
// The charset is glibc's "GBK" (its "CP936" is only an alias of the same
// converter). It maps the single byte 0x80 to U+20AC and back, as code page
// 936 does, so a euro sign survives a round trip.
#ifndef ZELVORA_PLATFORM_CODEPAGE_CONVERTER_H_
#define ZELVORA_PLATFORM_CODEPAGE_CONVERTER_H_

#include <iconv.h>

#include <cstddef>

namespace zelvora {

// One iconv descriptor, owned; invalid when the charset is missing.
class Converter {
 public:
  Converter(const char* to, const char* from);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [*in, *in + *in_left) into [*out, ...) as it can.
  // Returns 0 when all input was consumed, else the errno iconv gave. Both
  // charsets are stateless, so only a call that stopped in front of an
  // incomplete sequence leaves a state to clear for the next.
  int convert(char** in, size_t* in_left, char** out, size_t* out_left);

 private:
  iconv_t cd_;
};

// This thread's converter from GBK to UTF-16.
Converter& gbk_decoder();

// This thread's converter from UTF-16 to GBK.
Converter& gbk_encoder();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_CODEPAGE_CONVERTER_H_

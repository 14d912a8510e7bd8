// GBK <-> UTF-16 over glibc iconv.
//
// The charset is glibc's "GBK" (its "CP936" is only an alias of the same
// converter). It maps the single byte 0x80 to U+20AC and back, as code page
// 936 does, so a euro sign survives a round trip.
//
// Decoding asks iconv about each two-byte sequence (and each lone byte) only
// the first time the process meets it and keeps the answer; ASCII is
// widened directly. Encoding hands iconv the runs of non-ASCII characters.
// Each thread keeps one descriptor per direction, opened on first use and
// closed when the thread ends.
#include "platform/codepage.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/huge_pages.h"
#include "values/gbk_width.h"

namespace zelvora {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr const char* kGbk = "GBK";
constexpr const char* kUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One iconv descriptor, owned; invalid when the charset is missing.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [*in, *in + *in_left) into [*out, ...) as it can.
  // Returns 0 when all input was consumed, else the errno iconv gave. Both
  // charsets are stateless, so only a call that stopped in front of an
  // incomplete sequence leaves a state to clear for the next.
  int convert(char** in, size_t* in_left, char** out, size_t* out_left) {
    if (iconv(cd_, in, in_left, out, out_left) != static_cast<size_t>(-1)) {
      return 0;
    }
    const int error = errno;
    if (error == EINVAL) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return error;
  }

 private:
  iconv_t cd_;
};

Converter& decoder() {
  thread_local Converter converter(kUtf16, kGbk);
  return converter;
}

Converter& encoder() {
  thread_local Converter converter(kGbk, kUtf16);
  return converter;
}

// A byte that is a character of its own rather than the start of two.
bool is_ascii(unsigned char byte) { return !is_gbk_lead_byte(byte); }

// Output room for one call of iconv when encoding. When iconv meets a
// sequence it rejects, it may convert the output of that call again to find
// where it stopped; bounding each call's room keeps a run with many bad
// characters linear in its length.
constexpr size_t kChunkBytes = 4096;

// iconv's own answers for decoding, kept for the whole process: one call of
// iconv costs thousands of instructions, while a page holds only a few
// thousand different characters. Each slot is filled the first time its
// bytes are met, by asking iconv about them alone; GBK is stateless, so the
// answer for a byte sequence does not depend on what surrounds it. Threads
// may fill a slot at the same time; they store the same answer.
//
// 0 in a slot means "not asked yet" (no GBK sequence decodes to U+0000).
constexpr std::uint16_t kNotAsked = 0;
// A pair slot's answer when iconv does not read the two bytes as one
// character. No GBK character decodes to the noncharacter U+FFFF.
constexpr std::uint16_t kNotAPair = 0xFFFF;

// The unit of every lead byte 0x80-0xFF followed by every byte, at
// (lead - 0x80) * 256 + trail, or kNotAPair.
std::atomic<std::uint16_t> pair_units[0x80 * 0x100];
// The unit of each byte 0x80-0xFF alone, at byte - 0x80: what iconv gives
// for it (0x80 is U+20AC) or U+FFFD when it rejects it.
std::atomic<std::uint16_t> single_units[0x80];

// The one UTF-16 unit iconv decodes all `size` bytes at `bytes` to; 0 when
// it rejects them, needs more, or reads them as anything but one character.
char16_t ask_iconv(const char* bytes, size_t size) {
  Converter& converter = decoder();
  if (!converter.valid()) return 0;
  char16_t unit = 0;
  char* in = const_cast<char*>(bytes);
  size_t in_left = size;
  char* out = reinterpret_cast<char*>(&unit);
  size_t out_left = sizeof unit;
  if (converter.convert(&in, &in_left, &out, &out_left) != 0 ||
      in_left != 0 || out_left != 0) {
    return 0;
  }
  return unit;
}

// The character the bytes `lead` (0x80 or above) and `trail` form together,
// or kNotAPair.
std::uint16_t pair_unit(unsigned char lead, unsigned char trail) {
  std::atomic<std::uint16_t>& slot =
      pair_units[static_cast<size_t>(lead - 0x80) << 8 | trail];
  std::uint16_t unit = slot.load(std::memory_order_relaxed);
  if (unit == kNotAsked) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unit = ask_iconv(bytes, 2);
    if (unit == kNotAsked) unit = kNotAPair;
    slot.store(unit, std::memory_order_relaxed);
  }
  return unit;
}

// The unit of the byte `byte` (0x80 or above) read on its own: a
// single-byte character, or U+FFFD for a byte that is not valid alone.
char16_t single_unit(unsigned char byte) {
  std::atomic<std::uint16_t>& slot = single_units[byte - 0x80];
  std::uint16_t unit = slot.load(std::memory_order_relaxed);
  if (unit == kNotAsked) {
    const char bytes[1] = {static_cast<char>(byte)};
    unit = ask_iconv(bytes, 1);
    if (unit == kNotAsked) unit = kReplacement;
    slot.store(unit, std::memory_order_relaxed);
  }
  return unit;
}

// Widens the ASCII bytes at the start of the `size` bytes at `in` into
// `dest`, which has room for `size` units, and returns how many there were.
size_t widen_ascii(const unsigned char* in, size_t size, char16_t* dest) {
  size_t done = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: widen them all, keep the ASCII prefix.
  const __m128i zero = _mm_setzero_si128();
  while (size - done >= 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + done),
                     _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + done + 8),
                     _mm_unpackhi_epi8(bytes, zero));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high != 0) return done + static_cast<size_t>(std::countr_zero(high));
    done += 16;
  }
#endif
  while (done < size && is_ascii(in[done])) {
    dest[done] = in[done];
    ++done;
  }
  return done;
}

// Units decoded into a buffer on the stack before they are appended to the
// result, so the result is written once and never zero-filled first.
constexpr size_t kDecodeUnits = 2048;

// End of the run of non-ASCII units that begins at `begin`, stopping also
// in front of a U+0000.
size_t end_of_utf16_run(std::u16string_view utf16, size_t begin) {
  size_t k = begin;
  while (k < utf16.size() && utf16[k] >= 0x80) ++k;
  return k;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Number of units of the character at `pos`: two for a surrogate pair.
size_t character_units(std::u16string_view run, size_t pos) {
  if (is_high_surrogate(run[pos]) && pos + 1 < run.size() &&
      is_low_surrogate(run[pos + 1])) {
    return 2;
  }
  return 1;
}

// Appends the encoding of a slice of non-ASCII UTF-16 units. A character
// GBK lacks, or a lone surrogate, becomes "?".
void encode_slice(std::u16string_view slice, std::string& out) {
  Converter& converter = encoder();
  char chunk[kChunkBytes];
  size_t pos = 0;
  while (pos < slice.size()) {
    if (!converter.valid()) {
      out.push_back('?');
      pos += character_units(slice, pos);
      continue;
    }
    size_t in_left = (slice.size() - pos) * sizeof(char16_t);
    char* in =
        reinterpret_cast<char*>(const_cast<char16_t*>(slice.data() + pos));
    char* out_ptr = chunk;
    size_t out_left = sizeof chunk;
    const int error = converter.convert(&in, &in_left, &out_ptr, &out_left);
    out.append(chunk, sizeof chunk - out_left);
    pos = slice.size() - in_left / sizeof(char16_t);
    if (error == 0) break;
    if (error == E2BIG) continue;  // the chunk is full: go on converting
    // EILSEQ for an unmappable character or a lone surrogate, EINVAL for a
    // high surrogate at the end.
    out.push_back('?');
    pos += character_units(slice, pos);
  }
}

// Units handed to one encoding slice. When iconv meets a character GBK
// lacks, it converts up to several thousand units of its input again to
// find where it stopped, so each "?" costs time in proportion to the input
// of that call; short slices keep a text full of such characters fast.
constexpr size_t kSliceUnits = 256;

// Appends the encoding of a run of non-ASCII UTF-16 units, slice by slice.
// A slice never ends between the two units of a surrogate pair.
void encode_run(std::u16string_view run, std::string& out) {
  size_t begin = 0;
  while (begin < run.size()) {
    size_t end = std::min(run.size(), begin + kSliceUnits);
    if (end < run.size() && is_high_surrogate(run[end - 1])) ++end;
    encode_slice(run.substr(begin, end - begin), out);
    begin = end;
  }
}

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  // Each byte gives at most one unit.
  std::u16string out;
  reserve_for_huge_pages(out, gbk.size());
  const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
  const unsigned char* const in_end = in + gbk.size();
  char16_t buffer[kDecodeUnits];
  char16_t* const buffer_end = buffer + kDecodeUnits;
  while (in < in_end) {
    char16_t* dest = buffer;
    while (in < in_end && dest < buffer_end) {
      const unsigned char byte = *in;
      if (is_ascii(byte)) {
        // One byte at once, since text full of other bytes has short runs
        // of ASCII; the rest of a longer run in blocks.
        *dest++ = byte;
        ++in;
        if (in < in_end && is_ascii(*in)) {
          const size_t ascii = widen_ascii(
              in, std::min<size_t>(in_end - in, buffer_end - dest), dest);
          in += ascii;
          dest += ascii;
        }
        continue;
      }
      if (in + 1 < in_end) {
        const std::uint16_t unit = pair_unit(byte, in[1]);
        if (unit != kNotAPair) {
          *dest++ = unit;
          in += 2;
          continue;
        }
      }
      // Not the start of a pair: a single-byte character, or a byte that is
      // not valid GBK and becomes U+FFFD, decoding going on with the next.
      *dest++ = single_unit(byte);
      ++in;
    }
    out.append(buffer, static_cast<size_t>(dest - buffer));
  }
  return out;
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  // The ASCII in front, narrowed as the string is made: often all of it.
  size_t pos = 0;
  while (pos < utf16.size() && utf16[pos] < 0x80 && utf16[pos] != 0) ++pos;
  std::string out(utf16.begin(), utf16.begin() + pos);
  if (pos == utf16.size() || utf16[pos] == 0) return out;
  out.reserve(utf16.size());
  while (pos < utf16.size()) {
    // A run of ASCII, narrowed in place; it ends in front of a U+0000 too.
    size_t end = pos;
    while (end < utf16.size() && utf16[end] < 0x80 && utf16[end] != 0) ++end;
    const size_t old_size = out.size();
    out.resize(old_size + (end - pos));
    std::transform(utf16.begin() + pos, utf16.begin() + end,
                   out.begin() + old_size,
                   [](char16_t unit) { return static_cast<char>(unit); });
    pos = end;
    if (pos == utf16.size() || utf16[pos] == 0) break;
    end = end_of_utf16_run(utf16, pos);
    encode_run(utf16.substr(pos, end - pos), out);
    pos = end;
  }
  return out;
}

}  // namespace zelvora

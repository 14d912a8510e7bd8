// GBK <-> UTF-16 over glibc iconv.
//
// The charset is glibc's "GBK" (its "CP936" is only an alias of the same
// converter). It maps the single byte 0x80 to U+20AC and back, as code page
// 936 does, so a euro sign survives a round trip.
//
// Runs of ASCII are copied directly; iconv sees only the runs that hold
// other characters. Each thread keeps one descriptor per direction, opened
// on first use and closed when the thread ends.
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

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

bool is_ascii(unsigned char byte) { return byte < 0x80; }

// ASCII bytes in a row that end a run handed to iconv. Shorter stretches
// stay in the run: each call of iconv has a fixed cost, and on text full of
// bad bytes many short runs would cost a call each.
constexpr size_t kAsciiStretch = 8;

// End of the run of non-ASCII characters that begins at `begin`. GBK trail
// bytes may be ASCII, so the run ends only at an ASCII byte that follows
// another ASCII byte: that one can never be a trail byte. It ends at the
// first such byte that begins kAsciiStretch ASCII bytes or the rest of the
// text.
size_t end_of_gbk_run(std::string_view gbk, size_t begin) {
  size_t k = begin + 1;
  while (k < gbk.size()) {
    if (!is_ascii(gbk[k]) || !is_ascii(gbk[k - 1])) {
      ++k;
      continue;
    }
    size_t stretch_end = k;
    while (stretch_end < gbk.size() && stretch_end - k < kAsciiStretch &&
           is_ascii(gbk[stretch_end])) {
      ++stretch_end;
    }
    if (stretch_end - k == kAsciiStretch || stretch_end == gbk.size()) {
      return k;
    }
    k = stretch_end;
  }
  return k;
}

// Output room for one call of iconv. When iconv meets a sequence it
// rejects, it may convert the output of that call again to find where it
// stopped; bounding each call's room keeps a run with many bad bytes linear
// in its length.
constexpr size_t kChunkBytes = 4096;

// Writes the decoding of a run of GBK bytes at `dest`, which has room for
// one unit per byte, and returns the end of what it wrote. A sequence iconv
// rejects, or one cut off at the end, becomes one U+FFFD and decoding goes
// on with the byte after its first byte.
char16_t* decode_run(std::string_view run, char16_t* dest) {
  Converter& converter = decoder();
  size_t pos = 0;
  while (pos < run.size()) {
    if (!converter.valid()) {
      *dest++ = is_ascii(run[pos]) ? char16_t(run[pos]) : kReplacement;
      ++pos;
      continue;
    }
    size_t in_left = run.size() - pos;
    char* in = const_cast<char*>(run.data() + pos);
    char* out_ptr = reinterpret_cast<char*>(dest);
    size_t out_left = std::min(in_left * sizeof(char16_t), kChunkBytes);
    const int error = converter.convert(&in, &in_left, &out_ptr, &out_left);
    dest = reinterpret_cast<char16_t*>(out_ptr);
    pos = run.size() - in_left;
    if (error == 0) break;
    if (error == E2BIG) continue;  // the room is full: go on converting
    // EILSEQ, or EINVAL for a lead byte at the end.
    *dest++ = kReplacement;
    ++pos;
  }
  return dest;
}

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
  // Each byte gives at most one unit: room for all of them, cut at the end.
  std::u16string out(gbk.size(), u'\0');
  char16_t* const begin = out.data();
  char16_t* dest = begin;
  size_t pos = 0;
  while (pos < gbk.size()) {
    size_t ascii_end = pos;
    while (ascii_end < gbk.size() && is_ascii(gbk[ascii_end])) ++ascii_end;
    dest = std::copy(reinterpret_cast<const unsigned char*>(gbk.data()) + pos,
                     reinterpret_cast<const unsigned char*>(gbk.data()) +
                         ascii_end,
                     dest);
    pos = ascii_end;
    if (pos == gbk.size()) break;
    const size_t end = end_of_gbk_run(gbk, pos);
    dest = decode_run(gbk.substr(pos, end - pos), dest);
    pos = end;
  }
  out.resize(static_cast<size_t>(dest - begin));
  return out;
}

std::string utf16_to_gbk(std::u16string_view utf16) {
  const size_t zero = utf16.find(u'\0');
  if (zero != std::u16string_view::npos) utf16 = utf16.substr(0, zero);
  std::string out;
  out.reserve(utf16.size());
  size_t pos = 0;
  while (pos < utf16.size()) {
    while (pos < utf16.size() && utf16[pos] < 0x80) {
      out.push_back(static_cast<char>(utf16[pos]));
      ++pos;
    }
    if (pos == utf16.size()) break;
    const size_t end = end_of_utf16_run(utf16, pos);
    encode_run(utf16.substr(pos, end - pos), out);
    pos = end;
  }
  return out;
}

}  // namespace zelvora

// GBK to UTF-16 (gbk_to_utf16).
//
// Decoding asks iconv about each pair of bytes (and each lone byte) only
// the first time the process needs it, keeps the answers in a table and
// decodes from the table; blocks of ASCII are widened directly.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/huge_pages.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/converter.h"
#include "values/gbk_width.h"

namespace zelvora {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// A byte that is a character of its own rather than the start of two.
bool is_ascii(unsigned char byte) { return !is_gbk_lead_byte(byte); }

// iconv's own answers for decoding, kept for the whole process: one call of
// iconv costs about as much as decoding a few dozen bytes from the table,
// while a page holds only a few thousand different characters. Text with
// little besides ASCII asks iconv about each pair the first time it meets
// it (fill_entry); text full of other bytes, which meets most pairs, asks
// about all the pairs a byte opens at once (fill_row), for about a third
// of the cost per pair. GBK is stateless, so the answer for a byte
// sequence does not depend on what surrounds it. Threads may fill an entry
// at the same time; they store the same answer.
//
// An entry: the UTF-16 unit in the low 16 bits, kPair when the byte and
// the one after it are one character (else the unit is the first byte's
// own, and the next byte begins the next character), kAsked once filled.
// A byte below 0x80 is its own unit and never opens a pair.
constexpr std::uint32_t kNotAsked = 0;
constexpr std::uint32_t kPair = 1u << 16;
constexpr std::uint32_t kAsked = 1u << 17;

// The entry of every byte followed by every byte, at entry_index.
std::atomic<std::uint32_t> entries[0x100 * 0x100];

// The index of the entry of the two bytes at `at`: the two bytes read as
// one 16-bit number, so that one load finds it.
size_t entry_index(const unsigned char* at) {
  std::uint16_t index;
  std::memcpy(&index, at, sizeof index);
  return index;
}

// The unit of each byte 0x80-0xFF alone, at byte - 0x80, 0 until asked:
// what iconv gives for it (0x80 is U+20AC) or U+FFFD when it rejects it.
std::atomic<std::uint16_t> single_units[0x80];

// The one UTF-16 unit iconv decodes all `size` bytes at `bytes` to; 0 when
// it rejects them, needs more, or reads them as anything but one character.
char16_t ask_iconv(const char* bytes, size_t size) {
  Converter& converter = gbk_decoder();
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

// Sets units[t] to ask_iconv's answer for the pair `lead` t, for every t.
// The pairs are handed to iconv as one text, so a row costs one call plus
// one for each pair iconv rejects (it stops there; the next call starts at
// the next pair). The answers count only while each unit came from exactly
// two bytes; otherwise (a lead byte that is a character alone reads the
// row out of step) the row is asked pair by pair.
void ask_iconv_row(unsigned char lead, char16_t (&units)[0x100]) {
  char bytes[2 * 0x100];
  for (size_t t = 0; t < 0x100; ++t) {
    bytes[2 * t] = static_cast<char>(lead);
    bytes[2 * t + 1] = static_cast<char>(t);
  }
  Converter& converter = gbk_decoder();
  if (!converter.valid()) {
    std::fill(std::begin(units), std::end(units), 0);
    return;
  }
  size_t t = 0;
  while (t < 0x100) {
    char* in = bytes + 2 * t;
    size_t in_left = sizeof bytes - 2 * t;
    char* out = reinterpret_cast<char*>(units + t);
    size_t out_left = (0x100 - t) * sizeof(char16_t);
    const int error = converter.convert(&in, &in_left, &out, &out_left);
    const size_t read = sizeof bytes - 2 * t - in_left;
    const size_t written = (0x100 - t) - out_left / sizeof(char16_t);
    if (read != 2 * written || (error != 0 && error != EILSEQ &&
                                error != EINVAL)) {
      for (size_t k = 0; k < 0x100; ++k) units[k] = ask_iconv(bytes + 2 * k, 2);
      return;
    }
    t += written;
    if (error != 0) units[t++] = 0;  // iconv rejects this pair
  }
}

// The unit of the byte `byte` (0x80 or above) read on its own: a
// single-byte character, or U+FFFD for a byte that is not valid alone.
char16_t single_unit(unsigned char byte) {
  std::atomic<std::uint16_t>& slot = single_units[byte - 0x80];
  std::uint16_t unit = slot.load(std::memory_order_relaxed);
  if (unit == 0) {
    const char bytes[1] = {static_cast<char>(byte)};
    unit = ask_iconv(bytes, 1);
    if (unit == 0) unit = kReplacement;
    slot.store(unit, std::memory_order_relaxed);
  }
  return unit;
}

// Fills the entries of `byte` followed by every byte (see ask_iconv_row).
// Out of line: it runs at most about once per byte value.
[[gnu::noinline]] void fill_row(unsigned char byte) {
  char16_t units[0x100] = {};
  std::uint32_t alone = kAsked | byte;
  if (!is_ascii(byte)) {
    ask_iconv_row(byte, units);
    alone = kAsked | single_unit(byte);
  }
  for (size_t t = 0; t < 0x100; ++t) {
    const unsigned char pair[2] = {byte, static_cast<unsigned char>(t)};
    // A pair iconv decodes to U+0000 is not taken as one, as ask_iconv says.
    entries[entry_index(pair)].store(
        units[t] != 0 ? kAsked | kPair | units[t] : alone,
        std::memory_order_relaxed);
  }
}

// Fills the entry of the lead byte at[0] followed by at[1] alone, asking
// iconv about that pair only, and returns it: for text with a few non-ASCII
// characters, cheaper than filling their rows.
[[gnu::noinline]] std::uint32_t fill_entry(const unsigned char* at) {
  const char16_t unit = ask_iconv(reinterpret_cast<const char*>(at), 2);
  // A pair iconv decodes to U+0000 is not taken as one, as for a row.
  const std::uint32_t entry =
      unit != 0 ? kAsked | kPair | unit : kAsked | single_unit(at[0]);
  entries[entry_index(at)].store(entry, std::memory_order_relaxed);
  return entry;
}

unsigned decode_span_after_filling(const unsigned char* in, size_t count,
                                   char16_t*& dest, unsigned starts);

// Decodes the `count` bytes at `in`, each read with the byte after it, into
// dest, which has room for `count` units, and moves dest past the units it
// wrote. `starts` is 1 when in[0] begins a character and 0 when it is the
// second byte of one; returns the same for in[count].
//
// Free of branches that depend on the text, since text full of non-ASCII
// bytes has no pattern a branch predictor could learn: every byte is looked
// up as if it began a character, its unit written, and dest moved on only
// when it does begin one. When an entry was not asked yet, the rows are
// filled and the bytes decoded again.
inline unsigned decode_span(const unsigned char* in, size_t count,
                            char16_t*& dest, unsigned starts) {
  const unsigned starts_at_first = starts;
  char16_t* out = dest;
  std::uint32_t asked = kAsked;
  for (size_t k = 0; k < count; ++k) {
    const std::uint32_t entry =
        entries[entry_index(in + k)].load(std::memory_order_relaxed);
    asked &= entry;
    out[0] = static_cast<char16_t>(entry);
    out += starts;
    starts = (starts & (entry >> 16)) ^ 1;
  }
  if (asked == 0) [[unlikely]] {
    return decode_span_after_filling(in, count, dest, starts_at_first);
  }
  dest = out;
  return starts;
}

// Decodes as decode_span does, but character by character, with branches
// that follow the text: on text whose shape repeats (ASCII with a few
// Chinese words, say) they are predicted and cost less than looking at
// every byte; on text without such a shape they are not.
unsigned decode_by_character(const unsigned char* in, size_t count,
                             char16_t*& dest, unsigned starts) {
  char16_t* out = dest;
  size_t k = starts ^ 1;
  while (k < count) {
    if (is_ascii(in[k])) {
      *out++ = in[k++];
      continue;
    }
    std::uint32_t entry =
        entries[entry_index(in + k)].load(std::memory_order_relaxed);
    if (entry == kNotAsked) [[unlikely]] entry = fill_entry(in + k);
    *out++ = static_cast<char16_t>(entry);
    // A branch the compiler must keep: turned into arithmetic, it would
    // make each step wait for the table.
    if (__builtin_expect_with_probability((entry & kPair) != 0, 1, 0.999)) {
      k += 2;
      continue;
    }
    k += 1;
  }
  dest = out;
  return k == count ? 1 : 0;
}

// Fills the rows decode_span found missing for the `count` bytes at `in`,
// then decodes them. Out of line: it runs about once per byte value.
[[gnu::noinline]] unsigned decode_span_after_filling(const unsigned char* in,
                                                     size_t count,
                                                     char16_t*& dest,
                                                     unsigned starts) {
  for (size_t k = 0; k < count; ++k) {
    if (entries[entry_index(in + k)].load(std::memory_order_relaxed) ==
        kNotAsked) {
      fill_row(in[k]);
    }
  }
  return decode_span(in, count, dest, starts);
}

// Bytes the decoder looks at together: when they are all ASCII they are
// widened at once.
constexpr size_t kBlockBytes = 32;
// A block whose last non-ASCII byte comes before this is decoded by
// character only through the byte after it; any other block byte by byte
// in full, so that on text full of non-ASCII bytes the length of each step
// does not vary.
constexpr size_t kShortSpan = 28;

// A mask of the kBlockBytes bytes at `in` that are not ASCII: bit k for
// in[k].
std::uint32_t high_bytes(const unsigned char* in) {
  std::uint32_t high = 0;
#if defined(__SSE2__)
  for (size_t k = 0; k < kBlockBytes; k += 16) {
    high |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(
                reinterpret_cast<const __m128i*>(in + k))))
            << k;
  }
#else
  for (size_t k = 0; k < kBlockBytes; ++k) {
    high |= static_cast<std::uint32_t>(!is_ascii(in[k])) << k;
  }
#endif
  return high;
}

// Widens the kBlockBytes bytes at `in` into `dest` as if they were all
// ASCII and returns high_bytes(in).
std::uint32_t widen_block(const unsigned char* in, char16_t* dest) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (size_t k = 0; k < kBlockBytes; k += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k),
                     _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k + 8),
                     _mm_unpackhi_epi8(bytes, zero));
  }
#else
  std::copy(in, in + kBlockBytes, dest);
#endif
  return high_bytes(in);
}

// Decodes whole blocks from in[pos] on while one fits before in[end], and
// moves pos and dest past what it decoded. `starts` is taken and returned
// as by decode_span.
unsigned decode_blocks(const unsigned char* in, size_t& pos, size_t end,
                       char16_t*& dest, unsigned starts) {
  if (starts == 0 && pos < end) {
    starts = decode_by_character(in + pos, 1, dest, starts);
    ++pos;
  }
  // Here in[pos] begins a character.
  while (end - pos >= kBlockBytes) {
    // ASCII is taken as it is: whole blocks at once, then the ASCII in
    // front of the first other byte.
    const std::uint32_t high = widen_block(in + pos, dest);
    if (high == 0) {
      pos += kBlockBytes;
      dest += kBlockBytes;
      continue;
    }
    const size_t ascii = static_cast<size_t>(std::countr_zero(high));
    pos += ascii;
    dest += ascii;
    const size_t width = static_cast<size_t>(std::bit_width(high));
    if (width < kShortSpan) {
      // All the other bytes early in the block: by character through the
      // byte after the last of them, an ASCII byte that begins a character.
      starts = decode_by_character(in + pos, width + 1 - ascii, dest, starts);
      pos += width + 1 - ascii;
      continue;
    }
    // From the first other byte, blocks full of such bytes one after the
    // other, until a block whose last one comes early: that block only
    // through the byte after it, after which in[pos] begins a character.
    while (end - pos >= kBlockBytes) {
      const size_t next_width =
          static_cast<size_t>(std::bit_width(high_bytes(in + pos)));
      if (next_width < kShortSpan) {
        starts = decode_by_character(in + pos, next_width + 1, dest, starts);
        pos += next_width + 1;
        break;
      }
      starts = decode_span(in + pos, kBlockBytes, dest, starts);
      pos += kBlockBytes;
    }
  }
  return starts;
}

// Units decoded into a buffer on the stack before they are appended to the
// result, so the result is written once and never zero-filled first.
constexpr size_t kDecodeUnits = 8192;

}  // namespace

std::u16string gbk_to_utf16(std::string_view gbk) {
  // Each byte gives at most one unit.
  std::u16string out;
  reserve_for_huge_pages(out, gbk.size());
  if (gbk.empty()) return out;
  const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
  // Every byte but the last has a byte after it to pair with.
  const size_t last = gbk.size() - 1;
  size_t pos = 0;
  unsigned starts = 1;  // whether in[pos] begins a character
  char16_t buffer[kDecodeUnits];
  while (pos < last) {
    const size_t end = std::min(last, pos + kDecodeUnits);
    char16_t* dest = buffer;
    starts = decode_blocks(in, pos, end, dest, starts);
    starts = decode_by_character(in + pos, end - pos, dest, starts);
    pos = end;
    out.append(buffer, static_cast<size_t>(dest - buffer));
  }
  if (starts != 0) {
    // The last byte, alone: a lead byte there is cut off.
    out.push_back(is_ascii(in[last]) ? in[last] : single_unit(in[last]));
  }
  return out;
}

}  // namespace zelvora

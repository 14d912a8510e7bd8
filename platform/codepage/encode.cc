// UTF-16 to GBK (utf16_to_gbk). ASCII is narrowed directly; runs of other
// characters are handed to iconv in short slices.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/codepage/converter.h"

namespace zelvora {
namespace {

// Output room for one call of iconv when encoding. When iconv meets a
// sequence it rejects, it may convert the output of that call again to find
// where it stopped; bounding each call's room keeps a run with many bad
// characters linear in its length.
constexpr size_t kChunkBytes = 4096;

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

// True when a tag character (U+E0000 to U+E007F) begins at `pos`. glibc's
// converters drop such a character when the charset lacks it, where they
// report every other one, so it never reaches them.
bool is_tag_character(std::u16string_view run, size_t pos) {
  return run[pos] == 0xDB40 && pos + 1 < run.size() &&
         run[pos + 1] >= 0xDC00 && run[pos + 1] <= 0xDC7F;
}

// Position of the first tag character in `run` at or after `begin`, or
// run.size().
size_t next_tag_character(std::u16string_view run, size_t begin) {
  for (size_t k = begin; k < run.size(); ++k) {
    if (is_tag_character(run, k)) return k;
  }
  return run.size();
}

// Appends the encoding of a slice of non-ASCII UTF-16 units that holds no
// tag character. A character GBK lacks, or a lone surrogate, becomes "?".
void encode_slice(std::u16string_view slice, std::string& out) {
  Converter& converter = gbk_encoder();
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
// A slice never ends between the two units of a surrogate pair, and ends in
// front of a tag character, which GBK lacks: it becomes "?" here.
void encode_run(std::u16string_view run, std::string& out) {
  size_t begin = 0;
  while (begin < run.size()) {
    if (is_tag_character(run, begin)) {
      out.push_back('?');
      begin += 2;
      continue;
    }
    size_t end = std::min(run.size(), begin + kSliceUnits);
    if (end < run.size() && is_high_surrogate(run[end - 1])) ++end;
    end = std::min(end, next_tag_character(run, begin));
    encode_slice(run.substr(begin, end - begin), out);
    begin = end;
  }
}

// Units at the start of `utf16` that narrow to themselves: ASCII other than
// U+0000. Whole blocks are tested without a branch per unit, so the compiler
// can test each block at once; values are mostly short and all ASCII.
size_t narrowable_prefix(std::u16string_view utf16) {
  constexpr size_t kBlockUnits = 16;
  // U+0001..U+007F are exactly the units with unit - 1 below 0x7F.
  auto narrowable = [](char16_t unit) {
    return static_cast<char16_t>(unit - 1) < 0x7F;
  };
  size_t pos = 0;
  for (; pos + kBlockUnits <= utf16.size(); pos += kBlockUnits) {
    bool all = true;
    for (size_t k = 0; k < kBlockUnits; ++k) all &= narrowable(utf16[pos + k]);
    if (!all) break;
  }
  while (pos < utf16.size() && narrowable(utf16[pos])) ++pos;
  return pos;
}

// Appends `units`, all of them narrowable, to `out` a byte each.
void append_narrowed(std::u16string_view units, std::string& out) {
  const size_t old_size = out.size();
  out.resize(old_size + units.size());
  std::transform(units.begin(), units.end(), out.begin() + old_size,
                 [](char16_t unit) { return static_cast<char>(unit); });
}

}  // namespace

std::string utf16_to_gbk(std::u16string_view utf16) {
  std::string out;
  size_t pos = narrowable_prefix(utf16);  // often the whole text
  if (pos < utf16.size() && utf16[pos] != 0) out.reserve(utf16.size());
  append_narrowed(utf16.substr(0, pos), out);
  while (pos < utf16.size() && utf16[pos] != 0) {
    const size_t end = end_of_utf16_run(utf16, pos);
    encode_run(utf16.substr(pos, end - pos), out);
    pos = end;
    const size_t ascii = narrowable_prefix(utf16.substr(pos));
    append_narrowed(utf16.substr(pos, ascii), out);
    pos += ascii;
  }
  return out;
}

}  // namespace zelvora

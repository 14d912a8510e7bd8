/*
 * Re-encodes a UTF-16 subject as UTF-8 for an automaton, giving every unit its own code point:
 * surrogate units, paired or lone, move to plane 16 instead of being combined. automaton_ranges
 * moves character ranges the same way, so sets still match the re-encoded text. AutomatonSubject
 * keeps the UTF-8 copy and, for non-ASCII text, the byte offset of every 64th unit, so byte_at and
 * unit_at convert positions by walking at most one stretch from a checkpoint.
 */
#include "platform/expression_subject.h"

#include <algorithm>

#include "base/huge_pages.h"

namespace zelvora {

namespace {

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
// A surrogate becomes this value plus its distance from 0xD800, e.g. 0xDC00 becomes 0x100400,
// which always takes four UTF-8 bytes.
constexpr char32_t kSurrogateStandIn = 0x100000;

// Units between two checkpoints of an AutomatonSubject's offset table.
constexpr std::size_t kCheckpointUnits = 64;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Bytes of the UTF-8 sequence that begins with `lead`.
std::size_t utf8_length(unsigned char lead) {
  // Only lead bytes reach here, since callers step from a checkpoint by whole sequences.
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Bytes of the code point that stands for the non-ASCII `unit`.
std::size_t utf8_length_of(char16_t unit) {
  const char32_t c = automaton_code_point(unit);
  // Callers pass only units of 0x80 or above, so the shortest answer is two bytes.
  return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

char32_t automaton_code_point(char16_t unit) {
  if (unit >= kSurrogateFirst && unit <= kSurrogateLast) {
    return unit - kSurrogateFirst + kSurrogateStandIn;
  }
  return unit;
}

CharSet automaton_ranges(const CharSet& set) {
  CharSet out;
  for (const CharRange& r : set) {
    char32_t lo = r.first, hi = r.second;
    // A range splits into up to three parts, e.g. 0xD000-0xE100 gives 0xD000-0xD7FF,
    // 0x100000-0x1007FF and 0xE000-0xE100.
    if (lo < kSurrogateFirst) {
      out.push_back({lo, std::min<char32_t>(hi, kSurrogateFirst - 1)});
    }
    if (hi >= kSurrogateFirst && lo <= kSurrogateLast) {
      char32_t a = std::max(lo, kSurrogateFirst);
      char32_t b = std::min(hi, kSurrogateLast);
      out.push_back({a - kSurrogateFirst + kSurrogateStandIn,
                     b - kSurrogateFirst + kSurrogateStandIn});
    }
    if (hi > kSurrogateLast) {
      out.push_back({std::max<char32_t>(lo, kSurrogateLast + 1), hi});
    }
  }
  return out;
}

AutomatonSubject::AutomatonSubject(std::u16string_view subject) {
  std::size_t bytes = 0;
  for (char16_t unit : subject) {
    bytes += unit < 0x80 ? 1 : utf8_length_of(unit);
  }
  // When every unit takes one byte, byte and unit offsets are equal and no checkpoints are kept.
  ascii_ = bytes == subject.size();
  // A hostile page of megabytes moves here: its copy takes huge pages.
  reserve_for_huge_pages(utf8_, bytes);
  if (ascii_) {
    utf8_.resize(bytes);
    std::copy(subject.begin(), subject.end(), utf8_.begin());
    return;
  }
  checkpoints_.reserve(subject.size() / kCheckpointUnits + 1);
  for (std::size_t i = 0; i < subject.size(); ++i) {
    if (i % kCheckpointUnits == 0) {
      // Records the byte offset before unit i, for each i that is a multiple of 64.
      checkpoints_.push_back(static_cast<std::uint32_t>(utf8_.size()));
    }
    const char16_t unit = subject[i];
    if (unit < 0x80) {
      utf8_.push_back(static_cast<char>(unit));
    } else {
      append_utf8(utf8_, automaton_code_point(unit));
    }
  }
}

std::size_t AutomatonSubject::byte_at(std::size_t unit) const {
  if (ascii_) return unit;
  const std::size_t k = unit / kCheckpointUnits;
  // The end of a subject whose length is a multiple of 64 has no checkpoint, e.g. unit 128 of 128
  // units gives k 2, so it maps to the end of the text.
  if (k >= checkpoints_.size()) return utf8_.size();
  std::size_t byte = checkpoints_[k];
  for (std::size_t i = k * kCheckpointUnits; i < unit; ++i) {
    byte += utf8_length(utf8_[byte]);
  }
  return byte;
}

std::int32_t AutomatonSubject::unit_at(std::size_t byte) const {
  if (ascii_) return static_cast<std::int32_t>(byte);
  // Picks the last checkpoint at or before `byte`; the first is always 0, so k is never negative.
  auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), byte);
  const std::size_t k =
      static_cast<std::size_t>(it - checkpoints_.begin()) - 1;
  std::size_t unit = k * kCheckpointUnits;
  for (std::size_t at = checkpoints_[k]; at < byte;
       at += utf8_length(utf8_[at])) {
    ++unit;
  }
  return static_cast<std::int32_t>(unit);
}

}  // namespace zelvora

#include "platform/expression/subject.h"

#include <algorithm>

#include "base/huge_pages.h"

namespace zelvora {

namespace {

constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kSurrogateStandIn = 0x100000;

// Units between two checkpoints of an AutomatonSubject's offset table.
constexpr std::size_t kCheckpointUnits = 64;

// Writes `c` as UTF-8 at `out`; the bytes written.
std::size_t put_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Copies `units` to `out` a byte each when they are all ASCII, which the
// compiler does many units at a time; false, with nothing written, when
// they are not.
bool copy_ascii(std::u16string_view units, char* out) {
  char16_t seen = 0;
  for (char16_t unit : units) seen |= unit;
  if (seen >= 0x80) return false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    out[i] = static_cast<char>(units[i]);
  }
  return true;
}

// Units of a block that is not all ASCII encoded together: a page's
// characters outside ASCII come in short runs, so most of them are ASCII
// still, copied as a whole.
constexpr std::size_t kMixedRunUnits = 16;

// Writes the automaton's encoding of `units` at `out`; the bytes written.
std::size_t encode_mixed(std::u16string_view units, char* out) {
  std::size_t size = 0;
  for (std::size_t first = 0; first < units.size(); first += kMixedRunUnits) {
    const std::u16string_view run = units.substr(first, kMixedRunUnits);
    if (copy_ascii(run, out + size)) {
      size += run.size();
      continue;
    }
    for (char16_t unit : run) {
      size += put_utf8(out + size, automaton_code_point(unit));
    }
  }
  return size;
}

// Bytes of the UTF-8 sequence that begins with `lead`.
std::size_t utf8_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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

AutomatonSubject::AutomatonSubject(std::u16string_view whole,
                                   std::size_t from) {
  from = std::min(from, whole.size());
  first_unit_ = from > 0 ? from - 1 : 0;
  const std::u16string_view subject = whole.substr(first_unit_);
  // One pass over the subject, a block of kCheckpointUnits units at a time:
  // a block of ASCII (nearly every block of a page) is copied unit for byte,
  // which the compiler does many units at a time; any other block is
  // encoded unit by unit. The room is the longest encoding there can be
  // (four bytes a unit), left as it comes from the allocator: only the bytes
  // written are ever touched. A hostile page of megabytes moves here: the
  // bytes that every subject fills (one a unit) take huge pages, and no
  // more, since the system zeroes each huge page in full when it is first
  // touched; what lies past them, if anything, takes small pages.
  const std::size_t units = subject.size();
  const std::size_t room = huge_page_capacity(4 * units, 1);
  utf8_.reset(new char[room]);
  ask_for_huge_pages(utf8_.get(), units);
  char* const out = utf8_.get();
  std::size_t size = 0;
  // The offset table starts with the first block that is not ASCII; every
  // block before it starts at its own unit.
  bool ascii = true;
  for (std::size_t first = 0; first < units; first += kCheckpointUnits) {
    const std::u16string_view block = subject.substr(first, kCheckpointUnits);
    if (!ascii) checkpoints_.push_back(static_cast<std::uint32_t>(size));
    if (copy_ascii(block, out + size)) {
      size += block.size();
      continue;
    }
    if (ascii) {
      ascii = false;
      checkpoints_.reserve(units / kCheckpointUnits + 1);
      for (std::size_t unit = 0; unit <= first; unit += kCheckpointUnits) {
        checkpoints_.push_back(static_cast<std::uint32_t>(unit));
      }
    }
    size += encode_mixed(block, out + size);
  }
  size_ = size;
  ascii_ = ascii;
}

std::size_t AutomatonSubject::byte_at(std::size_t whole_unit) const {
  const std::size_t unit = whole_unit - first_unit_;
  if (ascii_) return unit;
  const std::size_t k = unit / kCheckpointUnits;
  if (k >= checkpoints_.size()) return size_;
  std::size_t byte = checkpoints_[k];
  for (std::size_t i = k * kCheckpointUnits; i < unit; ++i) {
    byte += utf8_length(utf8_[byte]);
  }
  return byte;
}

std::int32_t AutomatonSubject::unit_at(std::size_t byte) const {
  if (ascii_) return static_cast<std::int32_t>(first_unit_ + byte);
  auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), byte);
  const std::size_t k =
      static_cast<std::size_t>(it - checkpoints_.begin()) - 1;
  std::size_t unit = k * kCheckpointUnits;
  for (std::size_t at = checkpoints_[k]; at < byte;
       at += utf8_length(utf8_[at])) {
    ++unit;
  }
  return static_cast<std::int32_t>(first_unit_ + unit);
}

}  // namespace zelvora

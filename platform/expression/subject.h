// The subject as the automaton engine (RE2, UTF-8) reads it.
//
// The expression object's subjects are UTF-16, and every unit is one
// character, a surrogate (paired or not) included, as it is for the
// backtracking engine. In the automaton's subject each unit becomes one code
// point: the unit itself, except that a surrogate unit becomes a private
// code point of plane 16. So both engines count the same characters, and a
// match's byte offsets convert back to units one for one. The automaton form
// of a pattern is written against this encoding (automaton_code_point() for
// a literal, automaton_ranges() for a class).
#ifndef ZELVORA_PLATFORM_EXPRESSION_SUBJECT_H_
#define ZELVORA_PLATFORM_EXPRESSION_SUBJECT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/expression/charset.h"

namespace zelvora {

// A code point above every one an automaton subject holds: a class that
// names it matches nothing more.
inline constexpr char32_t kNeverInAutomatonSubject = 0x10FFFF;

// The code point that stands for `unit` in the automaton's subject.
char32_t automaton_code_point(char16_t unit);

// The ranges of `set` (UTF-16 units) as code points of the automaton's
// subject: surrogate units moved to their stand-ins in plane 16. The result
// is in the order of `set`, not sorted.
CharSet automaton_ranges(const CharSet& set);

// The stretch of one subject that the automaton searches, encoded for RE2:
// the units from `from` to the end, and the unit before `from`, which RE2
// reads as context for assertions at `from` (start of a line, a word
// boundary). A run moves to the automaton part way through its subject and
// only goes forward from there, so the units behind it are never encoded.
// Byte offsets (into utf8(), which begins with the context unit) and units
// (of the whole subject) convert through a table of every 64th unit's
// offset and a short walk from there; an ASCII stretch needs neither.
// Holds its own copy of the text.
class AutomatonSubject {
 public:
  explicit AutomatonSubject(std::u16string_view subject, std::size_t from = 0);

  std::string_view utf8() const { return {utf8_.get(), size_}; }

  // Byte offset of unit `unit`, which is not before `from`; the end of the
  // text for the subject's unit count.
  std::size_t byte_at(std::size_t unit) const;

  // The unit that begins at byte offset `byte`, which lies on a code point
  // boundary (the end of the text included).
  std::int32_t unit_at(std::size_t byte) const;

 private:
  // Room for the longest encoding the subject could take; only the bytes
  // written are ever touched.
  std::unique_ptr<char[]> utf8_;
  std::size_t size_ = 0;
  std::size_t first_unit_ = 0;  // the unit at byte 0
  std::vector<std::uint32_t> checkpoints_;
  bool ascii_ = false;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_SUBJECT_H_

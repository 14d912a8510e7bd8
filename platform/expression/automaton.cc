#include "platform/expression/automaton.h"

#include <string_view>
#include <vector>

namespace zelvora {

namespace {

// Memory RE2 may use for its automata.
constexpr std::int64_t kAutomatonMemory = 64 << 20;

bool inside_character(std::string_view utf8, std::size_t byte) {
  return byte < utf8.size() &&
         (static_cast<unsigned char>(utf8[byte]) & 0xC0) == 0x80;
}

// The units of `piece`, a part of subject.utf8(); no span when RE2 left it
// unset.
MatchSpan unit_span(const AutomatonSubject& subject,
                    const re2::StringPiece& piece) {
  MatchSpan s;
  if (piece.data() != nullptr) {
    const std::size_t begin = piece.data() - subject.utf8().data();
    s.start = subject.unit_at(begin);
    s.length = subject.unit_at(begin + piece.size()) - s.start;
  }
  return s;
}

}  // namespace

std::unique_ptr<re2::RE2> compile_automaton(const ExpressionOptions& options,
                                            const TranslatedPattern& pattern) {
  if (!pattern.automaton) return nullptr;
  re2::RE2::Options re_options;
  re_options.set_encoding(re2::RE2::Options::EncodingUTF8);
  re_options.set_longest_match(false);
  re_options.set_case_sensitive(!options.ignore_case);
  re_options.set_never_nl(false);
  re_options.set_dot_nl(false);
  re_options.set_log_errors(false);
  re_options.set_max_mem(kAutomatonMemory);
  auto re = std::make_unique<re2::RE2>(*pattern.automaton, re_options);
  if (!re->ok() || re->NumberOfCapturingGroups() != pattern.group_count) {
    return nullptr;
  }
  return re;
}

SearchOutcome find_automaton_match(const re2::RE2& re,
                                   const AutomatonSubject& subject,
                                   std::size_t start_unit, MatchSpan& whole) {
  const std::string_view utf8 = subject.utf8();
  // From pointer and length: where RE2's StringPiece is Abseil's own
  // string_view (RE2 2023 and later, as Debian builds Abseil) it takes no
  // std::string_view.
  const re2::StringPiece text(utf8.data(), utf8.size());
  re2::StringPiece match;
  std::size_t from = subject.byte_at(start_unit);
  while (true) {
    if (!re.Match(text, from, utf8.size(), re2::RE2::UNANCHORED, &match, 1)) {
      return SearchOutcome::kNone;
    }
    // RE2 steps through bytes, and an empty "\B" holds between two bytes
    // of one character. A match there is no match of the pattern, and none
    // starts earlier: search again from the next character.
    std::size_t begin = match.data() - utf8.data();
    if (!inside_character(utf8, begin)) break;
    while (inside_character(utf8, begin)) ++begin;
    from = begin;
  }
  whole = unit_span(subject, match);
  return SearchOutcome::kFound;
}

void automaton_groups(const re2::RE2& re, const AutomatonSubject& subject,
                      const MatchSpan& whole, int group_count, MatchSpan* out) {
  std::vector<re2::StringPiece> groups(group_count + 1);
  const std::string_view utf8 = subject.utf8();
  const std::size_t begin = subject.byte_at(whole.start);
  const std::size_t end = subject.byte_at(whole.start + whole.length);
  // From pointer and length, as in find_automaton_match.
  const re2::StringPiece text(utf8.data(), utf8.size());
  const bool found = re.Match(text, begin, end, re2::RE2::ANCHOR_BOTH,
                              groups.data(), static_cast<int>(groups.size()));
  for (int i = 1; i <= group_count; ++i) {
    out[i] = found ? unit_span(subject, groups[i]) : MatchSpan();
  }
}

}  // namespace zelvora

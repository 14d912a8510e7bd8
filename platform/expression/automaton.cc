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

SearchOutcome search_automaton(const re2::RE2& re,
                               const AutomatonSubject& subject,
                               std::size_t start_unit, int group_count,
                               MatchSpan* out) {
  std::vector<re2::StringPiece> groups(group_count + 1);
  const std::string_view utf8 = subject.utf8();
  // From pointer and length: where RE2's StringPiece is Abseil's own
  // string_view (RE2 2023 and later, as Debian builds Abseil) it takes no
  // std::string_view.
  const re2::StringPiece text(utf8.data(), utf8.size());
  std::size_t from = subject.byte_at(start_unit);
  while (true) {
    if (!re.Match(text, from, utf8.size(), re2::RE2::UNANCHORED,
                  groups.data(), static_cast<int>(groups.size()))) {
      return SearchOutcome::kNone;
    }
    // RE2 steps through bytes, and an empty "\B" holds between two bytes
    // of one character. A match there is no match of the pattern, and none
    // starts earlier: search again from the next character.
    std::size_t begin = groups[0].data() - utf8.data();
    if (!inside_character(utf8, begin)) break;
    while (inside_character(utf8, begin)) ++begin;
    from = begin;
  }
  auto span = [&](const re2::StringPiece& piece) {
    MatchSpan s;
    if (piece.data() != nullptr) {
      std::size_t begin = piece.data() - utf8.data();
      s.start = subject.unit_at(begin);
      s.length = subject.unit_at(begin + piece.size()) - s.start;
    }
    return s;
  };
  for (int i = 0; i <= group_count; ++i) out[i] = span(groups[i]);
  return SearchOutcome::kFound;
}

}  // namespace zelvora

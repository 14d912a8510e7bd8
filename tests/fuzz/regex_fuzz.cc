// Fuzzes the expression object with the playlist pattern on arbitrary pages,
// through the parse command's own path: bytes_to_text, RegexObject::create
// with its defaults, match_count and the submatch loop. A run always yields
// a match collection; the counts agree; every match and group lies inside
// the page, in page order, at the byte offset of the engine's character
// index, where its text stands; and the same page run on the linear engine
// from its start lists the same matches and groups.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/listing/playlist_pattern.h"
#include "platform/automation/object_services.h"
#include "platform/codepage/codepage.h"
#include "platform/expression/engine.h"
#include "platform/expression/object.h"
#include "regex/regex_object.h"
#include "tests/fuzz/fuzz_support.h"
#include "values/bytes.h"

namespace zelvora {
namespace {

// Pages are capped so that one input stays cheap; the hostile shapes that
// matter (long runs of entries or of white space) show at this size.
constexpr std::size_t kMaxPage = 8192;
// The shortest text a match can be: value="" name column3 nowrap">  </div>.
constexpr std::size_t kShortestMatch = 36;
constexpr std::size_t kValueOpening = 7;  // value="

char fold(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a')
                                      : byte;
}

bool starts_folded(const Text& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (fold(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool ends_folded(const Text& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::size_t from = text.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (fold(text[from + i]) != suffix[i]) return false;
  }
  return true;
}

bool has_line_break(const Text& text) {
  return text.find_first_of("\r\n") != Text::npos;
}

// The text stands at `position` in `page`.
bool stands_at(const Text& page, Integer position, const Text& text) {
  return position >= 0 &&
         static_cast<std::size_t>(position) + text.size() <= page.size() &&
         page.compare(position, text.size(), text) == 0;
}

// The engine alone with the options create() gives by default: case
// ignored, multi-line, global.
const Expression& playlist_expression() {
  static const std::unique_ptr<Expression> expression = Expression::compile(
      gbk_to_utf16(PLAYLIST_PATTERN), ExpressionOptions{true, true, true});
  fuzz_check(expression != nullptr && expression->has_automaton(),
             "the playlist pattern compiles for both engines");
  return *expression;
}

// Number of UTF-16 units that the bytes of `page` from `from` to `to` decode
// to; both offsets are character boundaries.
std::int32_t units_between(const Text& page, Integer from, Integer to) {
  return static_cast<std::int32_t>(
      gbk_to_utf16(std::string_view(page).substr(from, to - from)).size());
}

// Checks the object's answers against the engine's own run of the page.
void check_object(const Text& page, const RunResult& run) {
  RegexObject expression;
  fuzz_check(expression.create(Text(PLAYLIST_PATTERN), page),
             "every page gives a match collection");
  const Integer count = expression.match_count();
  fuzz_check(count >= 0 &&
                 static_cast<std::size_t>(count) <= page.size() / kShortestMatch,
             "match count fits the page");
  fuzz_check(expression.submatch_count() == (count > 0 ? 2 : 0),
             "two groups whenever there is a match");
  fuzz_check(static_cast<std::size_t>(count) == run.matches.size(),
             "the object counts what the engine found");

  // Where the page round-trips through the code page, every text the
  // object returns stands in the page at the position it reports.
  const bool round_trips = utf16_to_gbk(gbk_to_utf16(page)) == page;
  Integer previous_end = 0, previous_at = 0;
  std::int32_t units_before = 0;  // in front of previous_at
  for (Integer i = 1; i <= count; ++i) {
    const ExpressionMatch& found = run.matches[i - 1];
    Integer at = -2, value_at = -2, title_at = -2;
    const Text whole = expression.match_text(i, &at);
    const Text value = expression.submatch_text(i, 1, &value_at);
    const Text title = expression.submatch_text(i, 2, &title_at);
    fuzz_check(starts_folded(whole, "value=\"") && ends_folded(whole, "</div>"),
               "a match opens with value=\" and closes with </div>");
    fuzz_check(!has_line_break(value) && !has_line_break(title),
               "groups of the dot hold no line break");
    fuzz_check(at >= previous_end &&
                   static_cast<std::size_t>(at) < page.size(),
               "matches in page order, inside the page");
    fuzz_check(value_at == at + static_cast<Integer>(kValueOpening),
               "group 1 right after value=\"");
    fuzz_check(title_at > value_at + static_cast<Integer>(value.size()) &&
                   static_cast<std::size_t>(title_at) < page.size(),
               "group 2 after group 1, inside the page");
    if (round_trips) {
      fuzz_check(stands_at(page, at, whole) && stands_at(page, value_at, value) &&
                     stands_at(page, title_at, title),
                 "texts stand at their positions");
    }
    // The byte offsets are those of the engine's character indexes.
    units_before += units_between(page, previous_at, at);
    fuzz_check(units_before == found.whole.start, "match position");
    fuzz_check(units_between(page, at, value_at) ==
                       found.groups[0].start - found.whole.start &&
                   units_between(page, at, title_at) ==
                       found.groups[1].start - found.whole.start,
               "group positions");
    previous_at = at;
    previous_end = at + static_cast<Integer>(whole.size());
  }

  Integer position = 0;
  fuzz_check(expression.match_text(count + 1, &position).empty() &&
                 position == -1,
             "no match past the count");
  fuzz_check(expression.submatch_text(1, 3, &position).empty() &&
                 position == -1,
             "no group past the pattern's groups");
  expression.destroy();
}

// Runs the page on the engine as the object does, and once more on the
// linear engine from the start; both must agree. Gives the first run.
RunResult check_engines_agree(const Text& page) {
  const Expression& expression = playlist_expression();
  const std::u16string subject = gbk_to_utf16(page);
  RunSettings on_automaton;
  on_automaton.automaton_from_start = true;
  RunResult fast = expression.run(subject);
  const RunResult linear = expression.run(subject, on_automaton);
  fuzz_check(fast.ok && linear.ok, "both engines finish the run");
  fuzz_check(fast.spans == linear.spans,
             "both engines list the same matches and groups");
  return fast;
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As the tool's start-up does.
  zelvora::OleInitialize();
  zelvora::register_expression_class();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  const Bytes body(bytes, bytes + std::min(size, kMaxPage));
  const Text page = bytes_to_text(body);
  check_object(page, check_engines_agree(page));
  return 0;
}

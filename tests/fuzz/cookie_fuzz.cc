// Fuzzes merge_cookies and the list routines under it. On any bytes they
// must not fail; on ASCII cookie texts the merged text must keep its
// promises: entries without spaces, none "=deleted", none twice, each from
// one of the inputs.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "values/text.h"
#include "web/cookie_merge.h"

namespace zelvora {
namespace {

// True when no byte is 0x80 or above; the content checks in check_merge are made only on such
// texts.
bool is_ascii(const Text& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool ends_with(const Text& text, const Text& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Merges returned into a copy of request and checks that the value returned is also what
// merge_cookies left in that copy.
void check_merge(const Text& request, const Text& returned) {
  Text request_cookies = request;
  const Text merged = merge_cookies(request_cookies, returned);
  fuzz_check(request_cookies == merged, "the merge is stored in the request");
  // Non-ASCII inputs and an empty merge get only the check above.
  if (!is_ascii(request) || !is_ascii(returned) || merged.empty()) return;
  // Both inputs, with remove_spaces applied, are placed between semicolons. Each merged entry must
  // then appear whole as ";entry;". Example: entry "a=1" matches ";a=1;" but not inside "xa=1".
  const Text inputs = ";" + remove_spaces(returned) + ";" +
                      remove_spaces(request) + ";";
  std::set<Text> seen;
  for (const Text& entry : split_text(merged, "; ")) {
    fuzz_check(entry.find(' ') == Text::npos, "entries hold no space");
    fuzz_check(!ends_with(entry, "=deleted"), "deleted entries are dropped");
    fuzz_check(seen.insert(entry).second, "no entry twice");
    fuzz_check(inputs.find(";" + entry + ";") != Text::npos,
               "each entry comes from an input");
  }
}

// Checks that split_characters returns the number of pieces it made, that each piece is one or two
// bytes, and that the pieces join back to the text. split_unique is only checked not to grow.
void check_characters(const Text& text) {
  TextList pieces;
  const Integer count = split_characters(text, pieces);
  fuzz_check(count == static_cast<Integer>(pieces.size()),
             "split_characters counts its pieces");
  Text joined;
  for (const Text& piece : pieces) {
    fuzz_check(piece.size() == 1 || piece.size() == 2, "pieces of 1 or 2 bytes");
    joined += piece;
  }
  fuzz_check(joined == text, "the characters make up the text");
  const Text unique = split_unique(text, "", false);
  fuzz_check(unique.size() <= text.size(), "split_unique never grows");
}

}  // namespace
}  // namespace zelvora

// The first bytes give a request text of at most 64 bytes. The remaining bytes, cut at their first
// zero byte, form the returned text, which check_characters also uses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  FuzzedDataProvider data(bytes, size);
  const Text request = fuzz_short_text(data, 64);
  const std::string rest = data.ConsumeRemainingBytesAsString();
  const Text returned = rest.substr(0, rest.find('\0'));
  check_merge(request, returned);
  check_characters(returned);
  return 0;
}

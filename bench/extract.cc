// Prints exactly what the parse command appends to 编辑框2 for a page body,
// through the same code: bytes_to_text, RegexObject with PLAYLIST_PATTERN
// and the defaults of create, and the submatch loop, CR LF after each
// value. A development tool for the benchmarks; not installed.
//
//   bench_extract PAGE
#include <cstdio>
#include <iostream>

#include "app/listing/playlist_pattern.h"
#include "bench/read_file.h"
#include "platform/automation/object_services.h"
#include "platform/expression/object.h"
#include "regex/regex_object.h"
#include "values/bytes.h"
#include "values/text.h"

int main(int argc, char** argv) {
  using namespace zelvora;
  if (argc != 2) {
    std::cerr << "usage: bench_extract PAGE\n";
    return 2;
  }
  const std::optional<Bytes> body = read_whole_file<Bytes>(argv[1]);
  if (!body) {
    std::cerr << "bench_extract: cannot read " << argv[1] << "\n";
    return 1;
  }
  // As the tool's start-up does.
  OleInitialize();
  register_expression_class();

  // The steps of parse_playlist after the request, with the output box
  // replaced by a Text that collects the appended lines. It grows as the
  // box would: the values are a small part of a page, so room for the
  // whole page would be memory the tool never touches.
  Text output;
  RegexObject expression;
  const Text page = bytes_to_text(*body);
  static_cast<void>(expression.create(Text(PLAYLIST_PATTERN), page));
  const Integer count = expression.match_count();
  for (Integer i = 1; i <= count; ++i) {
    output += concat_text({expression.submatch_text(i, 1), "\r\n"});
  }
  expression.destroy();
  std::fwrite(output.data(), 1, output.size(), stdout);
  return 0;
}

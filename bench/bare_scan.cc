// The fastest this approach can be: one PCRE2 JIT scan of the page's bytes
// with the parse pattern, caseless and multi-line as the tool runs it, with
// no code-page conversion and no objects. Prints group 1 of every match and
// CR LF, like bench_extract, so the two can be checked against each other
// on pages with ASCII values.
//
//   bench_bare_scan PAGE
#include <cstdio>
#include <iostream>
#include <string>

#include "bench/read_file.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

constexpr char kPattern[] =
    "value=\"(.*?)\"\\s+name[\\s\\S]*?column3 nowrap\">\\s+(.*?)\\s+</div>";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_bare_scan PAGE\n";
    return 2;
  }
  const auto read = zelvora::read_whole_file<std::string>(argv[1]);
  if (!read) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string& page = *read;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
      PCRE2_CASELESS | PCRE2_MULTILINE, &error, &offset, nullptr);
  if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    std::cerr << "bench_bare_scan: pattern or JIT failed\n";
    return 1;
  }
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(page.data());
  std::string output;
  PCRE2_SIZE start = 0;
  int result = 0;
  while (start <= page.size() &&
         (result = pcre2_jit_match(code, subject, page.size(), start, 0, match,
                                   nullptr)) > 0) {
    const PCRE2_SIZE* spans = pcre2_get_ovector_pointer(match);
    output.append(page, spans[2], spans[3] - spans[2]);
    output += "\r\n";
    start = spans[1] > spans[0] ? spans[1] : spans[1] + 1;
  }
  std::fwrite(output.data(), 1, output.size(), stdout);
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  if (result < 0 && result != PCRE2_ERROR_NOMATCH) {
    std::cerr << "bench_bare_scan: match error " << result << "\n";
    return 1;
  }
  return 0;
}

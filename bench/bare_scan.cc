// The fastest this approach can be: one PCRE2 JIT scan of a page with the
// parse pattern, caseless and multi-line as the tool runs it, with no
// objects and no engine around it. Prints group 1 of every match and CR LF,
// like bench_extract, so the two can be checked against each other.
//
//   bench_bare_scan PAGE           the page's bytes as they are, 8-bit code
//                                  units, no code-page conversion at all
//   bench_bare_scan --utf16 PAGE   the page decoded from GBK to UTF-16 and
//                                  scanned in 16-bit code units, each value
//                                  encoded back: the least any extraction
//                                  does whose expression engine reads UTF-16
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "app/listing/playlist_pattern.h"
#include "bench/read_file.h"
#include "platform/codepage/codepage.h"

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

namespace {

// Caseless and multi-line, as the tool runs the pattern, with ASCII case
// folding at either width: the tool's engine needs no more for its letters.
constexpr std::uint32_t kOptions = PCRE2_CASELESS | PCRE2_MULTILINE;

// PCRE2's calls for one code-unit width.
struct Bytes8 {
  using Unit = char;
  static constexpr auto compile = pcre2_compile_8;
  static constexpr auto jit_compile = pcre2_jit_compile_8;
  static constexpr auto create_match_data =
      pcre2_match_data_create_from_pattern_8;
  static constexpr auto jit_match = pcre2_jit_match_8;
  static constexpr auto ovector = pcre2_get_ovector_pointer_8;
  static constexpr auto free_match_data = pcre2_match_data_free_8;
  static constexpr auto free_code = pcre2_code_free_8;
  static PCRE2_SPTR8 units(const Unit* text) {
    return reinterpret_cast<PCRE2_SPTR8>(text);
  }
  static std::string to_output(std::string_view value) {
    return std::string(value);
  }
};

struct Utf16 {
  using Unit = char16_t;
  static constexpr auto compile = pcre2_compile_16;
  static constexpr auto jit_compile = pcre2_jit_compile_16;
  static constexpr auto create_match_data =
      pcre2_match_data_create_from_pattern_16;
  static constexpr auto jit_match = pcre2_jit_match_16;
  static constexpr auto ovector = pcre2_get_ovector_pointer_16;
  static constexpr auto free_match_data = pcre2_match_data_free_16;
  static constexpr auto free_code = pcre2_code_free_16;
  static PCRE2_SPTR16 units(const Unit* text) {
    return reinterpret_cast<PCRE2_SPTR16>(text);
  }
  static std::string to_output(std::u16string_view value) {
    return zelvora::utf16_to_gbk(value);
  }
};

template <typename Width>
int scan(std::basic_string_view<typename Width::Unit> page) {
  using Unit = typename Width::Unit;
  const std::basic_string<Unit> pattern(zelvora::PLAYLIST_PATTERN.begin(),
                                        zelvora::PLAYLIST_PATTERN.end());
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto* code = Width::compile(Width::units(pattern.data()), pattern.size(),
                              kOptions, &error, &offset, nullptr);
  if (code == nullptr || Width::jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    std::cerr << "bench_bare_scan: pattern or JIT failed\n";
    return 1;
  }
  auto* match = Width::create_match_data(code, nullptr);
  std::string output;
  PCRE2_SIZE start = 0;
  int result = 0;
  while (start <= page.size() &&
         (result = Width::jit_match(code, Width::units(page.data()), page.size(), start, 0,
                                    match, nullptr)) > 0) {
    const PCRE2_SIZE* spans = Width::ovector(match);
    output += Width::to_output(page.substr(spans[2], spans[3] - spans[2]));
    output += "\r\n";
    start = spans[1] > spans[0] ? spans[1] : spans[1] + 1;
  }
  std::fwrite(output.data(), 1, output.size(), stdout);
  Width::free_match_data(match);
  Width::free_code(code);
  if (result < 0 && result != PCRE2_ERROR_NOMATCH) {
    std::cerr << "bench_bare_scan: match error " << result << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool utf16 = argc == 3 && std::strcmp(argv[1], "--utf16") == 0;
  if (argc != 2 && !utf16) {
    std::cerr << "usage: bench_bare_scan [--utf16] PAGE\n";
    return 2;
  }
  const char* path = argv[argc - 1];
  const auto read = zelvora::read_whole_file<std::string>(path);
  if (!read) {
    std::cerr << "cannot read " << path << "\n";
    return 1;
  }
  if (!utf16) return scan<Bytes8>(*read);
  const std::u16string page = zelvora::gbk_to_utf16(*read);
  return scan<Utf16>(page);
}

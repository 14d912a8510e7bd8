/*
 * Checks HTTP syntax before a request is sent. Tokens allow only ASCII letters, digits and fifteen
 * symbols. Header values reject CR, LF and zero bytes, and header names compare regardless of
 * ASCII case.
 */
#include "platform/http/syntax.h"

#include <algorithm>

#include "values/case_fold.h"

namespace zelvora {

bool is_http_token(std::string_view text) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) {
           // Any byte above 0x7F fails every range and is not in kSymbols, so non-ASCII names are
           // rejected.
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                  (c >= 'A' && c <= 'Z') ||
                  kSymbols.find(c) != std::string_view::npos;
         });
}

bool is_header_value(std::string_view value) {
  // The explicit length of 3 keeps the zero byte in the set; the plain literal would end before
  // it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) ==
         std::string_view::npos;
}

bool same_header_name(std::string_view a, std::string_view b) {
  return same_text_ignoring_case(a, b);
}

}  // namespace zelvora

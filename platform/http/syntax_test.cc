/*
 * Table-driven tests pair each input with its expected verdict, covering empty input, non-ASCII
 * bytes, embedded zero bytes and near-miss names.
 */
#include "platform/http/syntax.h"

#include <string_view>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

using namespace std::string_view_literals;

TEST(HttpSyntaxTest, Tokens) {
  struct Case {
    std::string_view text;
    bool token;
  };
  // The sv suffix keeps the embedded zero byte; a plain literal would shorten "A\0B" to "A".
  const Case cases[] = {
      {"GET", true},
      {"X-Custom_1", true},
      {"!#$%&'*+-.^_`|~", true},
      {"", false},
      {"Bad Name", false},
      {"Name:", false},
      {"(x)", false},
      {"\xD6\xD0", false},
      {"A\0B"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_http_token(c.text), c.token) << c.text;
  }
}

TEST(HttpSyntaxTest, HeaderValues) {
  struct Case {
    std::string_view value;
    bool ok;
  };
  // Tabs and non-ASCII bytes pass as values, though they would fail as tokens.
  const Case cases[] = {
      {"", true},
      {"text/html; charset=gbk", true},
      {"\xD6\xD0\t x", true},
      {"a\rb", false},
      {"a\nb", false},
      {"a\0b"sv, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_header_value(c.value), c.ok) << c.value;
  }
}

TEST(HttpSyntaxTest, HeaderNamesIgnoreCase) {
  EXPECT_TRUE(same_header_name("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(same_header_name("Content-Length", "Content-Lengths"));
  // A shared prefix is not enough: the lengths must match too.
  EXPECT_FALSE(same_header_name("Cookie", "Cookie2"));
  // Only ASCII case is ignored, so "-" and "_" stay distinct.
  EXPECT_FALSE(same_header_name("X-A", "X_A"));
}

}  // namespace
}  // namespace zelvora

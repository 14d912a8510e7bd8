/*
 * Table tests of the header-line helpers. They cover splitting a line at its first colon, cutting
 * the text before a delimiter, and cutting between two delimiters with the quote placeholder,
 * start positions and case folding. Rows with 0x81 lead bytes check that colons and delimiters
 * match only as whole characters, and that case folding leaves trail bytes alone.
 */
#include "web/header_helpers.h"

#include <string>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// Pins the exact bytes of QUOTE_PLACEHOLDER, which text_between replaces in its delimiters.
TEST(HeaderHelpersTest, QuotePlaceholderIsGbk) {
  EXPECT_EQ(Text(QUOTE_PLACEHOLDER), "#\xD2\xFD\xBA\xC5");
}

TEST(HeaderHelpersTest, NameAndValue) {
  struct Case {
    Text line;
    Text name;
    Text value;
  };
  const Case cases[] = {
      {"Accept: */*", "Accept", "*/*"},
      {"X-Range: 10:20", "X-Range", "10:20"},
      {"no colon here", "", ""},
      {": x", "", "x"},
      {"Name:", "Name", ""},
      {"  X-Name  :  a b  ", "X-Name", "a b"},
      {"\tX-Name:\tv\t", "\tX-Name", "\tv\t"},
      {"\xA1\xA1Name\xA1\xA1: v\xA1\xA1", "Name", "v"},
      {"", "", ""},
      // The colon is looked for by characters: 0x81 0x3A is no colon.
      {"\x81:a:b", "\x81:a", "b"},
  };
  // In "\x81:a:b" the first colon is the trail of 0x81, so the name runs up to the second colon;
  // tabs are not spaces and stay in both parts.
  for (const Case& c : cases) {
    EXPECT_EQ(header_name(c.line), c.name) << c.line;
    EXPECT_EQ(header_value(c.line), c.value) << c.line;
  }
}

TEST(HeaderHelpersTest, TextBefore) {
  struct Case {
    const char* name;
    Text text;
    Text delimiter;
    Integer start;
    bool ignore_case;
    Text expected;
  };
  const Case cases[] = {
      {"plain", "Set-Cookie: a=1", ": ", 1, false, "Set-Cookie"},
      {"missing delimiter", "Set-Cookie", ": ", 1, false, ""},
      {"delimiter at position 1", ": a", ": ", 1, false, ""},
      {"start moves only the search", "a:b:c", ":", 3, false, "a:b"},
      {"start 0", "a:b:c", ":", 0, false, "a"},
      {"start negative", "a:b:c", ":", -4, false, "a"},
      {"start beyond end", "a:b:c", ":", 9, false, ""},
      {"case counts", "KEY=1", "key", 1, false, ""},
      {"ignore case at position 1", "KEY=1", "key", 1, true, ""},
      {"ignore case", "a KEY=1", "key", 1, true, "a "},
      // 81 61 and 81 41 are different two-byte characters.
      {"ignore case keeps trail bytes", "x\x81" "a=\x81" "A=", "\x81" "A=", 1,
       true, "x\x81" "a="},
      {"empty text", "", ":", 1, false, ""},
  };
  // start only moves the search. In "a:b:c" from 3 the colon at 4 is found and "a:b" is returned,
  // still from byte 1. A match at byte 1 leaves nothing in front and gives the empty text.
  for (const Case& c : cases) {
    EXPECT_EQ(text_before(c.text, c.delimiter, c.start, c.ignore_case),
              c.expected)
        << c.name;
  }
  EXPECT_EQ(text_before("a:b", ":"), "a");
}

TEST(HeaderHelpersTest, TextBetween) {
  const Text q = QUOTE_PLACEHOLDER;
  struct Case {
    const char* name;
    Text text;
    Text opening;
    Text closing;
    Integer start;
    bool ignore_case;
    Text expected;
  };
  const Case cases[] = {
      {"leading space stays", "Set-Cookie: a=1; path=/", "Set-Cookie:", ";",
       1, false, " a=1"},
      {"placeholder is a quote", "value=\"42\"", "value=" + q, q, 1, false,
       "42"},
      {"end only in front of start", "a=1;b", "b", ";", 1, false, ""},
      {"end follows start directly", "[]", "[", "]", 1, false, ""},
      {"empty start delimiter", "ab;cd;", "", ";", 1, false, "ab"},
      {"empty end delimiter", "ab;cd", "a", "", 1, false, ""},
      {"start delimiter missing", "abc", "x", "c", 1, false, ""},
      {"end delimiter missing", "abc", "a", "x", 1, false, ""},
      {"end may not overlap start", "aXa", "aX", "Xa", 1, false, ""},
      {"start position", "<a><b>", "<", ">", 3, false, "b"},
      {"start 0 searches from 1", "<a><b>", "<", ">", 0, false, "a"},
      {"ignore case in both searches", "X=1Y", "x=", "y", 1, true, "1"},
      {"case counts by default", "X=1Y", "x=", "y", 1, false, ""},
      {"ignore case keeps trail bytes in the start delimiter",
       "\x81" "a1;\x81" "A2;", "\x81" "A", ";", 1, true, "2"},
      {"ignore case keeps trail bytes in the end delimiter",
       "<v\x81" "av\x81" "A", "<V", "\x81" "A", 1, true, "\x81" "av"},
      {"placeholder in text is no quote", "v=" + q + "1\"", "v=" + q, "\"", 1,
       false, ""},
      {"start delimiter at the end", "abc", "c", "x", 1, false, ""},
  };
  // The closing delimiter is searched from the byte after the opening one, so in "aXa" the "X"
  // cannot serve both delimiters. With opening "c" in "abc", the search for the closing starts
  // past the end. A placeholder inside the text stays as it is, so the opening v=" is not found
  // there.
  for (const Case& c : cases) {
    EXPECT_EQ(text_between(c.text, c.opening, c.closing, c.start,
                           c.ignore_case),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace zelvora

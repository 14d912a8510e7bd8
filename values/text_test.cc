/*
 * Table-driven gtest checks of the GBK-aware text primitives: cutting by byte counts, searching by
 * characters, replacing, splitting, trimming spaces, joining, comparing and reading the first
 * byte. Most table rows carry a name that is streamed into the failure message, so a failing row
 * names itself. The rows pin several rules. Out-of-range positions and counts are clamped. A
 * search never matches on the second byte of a two-byte character unless it begins there. Case
 * folding touches only ASCII letters and never trail bytes. A long-input test checks that the
 * character walk stays aligned over 200002 bytes.
 */
#include "values/text.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// GBK characters used below: "中" D6 D0, "文" CE C4, full-width space A1 A1,
// and B0 A1 ("啊"), whose second byte is also the first byte of a
// full-width space.
const Text kZhong = "\xD6\xD0";
const Text kWen = "\xCE\xC4";
const Text kFullSpace = "\xA1\xA1";
// The trail byte of kAh equals the lead byte of kFullSpace, so kAh + kFullSpace holds A1 A1 at
// bytes 2 and 3 across a character boundary; only a walk that steps by whole characters passes
// over that false pair.
const Text kAh = "\xB0\xA1";

// Positions are 1-based byte positions and counts are byte counts. text_mid("abcdef", 5, 10)
// starts at byte 5 and is cut to the 2 bytes left, "ef". A start of 0 or below, or past the
// length, gives the empty text instead of being moved into range. A count of 2147483647 from byte
// 3 still gives "cdef".
TEST(TextCutTest, ClampsPositionsAndCounts) {
  struct Case {
    const char* name;
    Text result;
    Text expected;
  };
  const Case cases[] = {
      {"left within", text_left("abc", 2), "ab"},
      {"left beyond", text_left("abc", 10), "abc"},
      {"left zero", text_left("abc", 0), ""},
      {"left negative", text_left("abc", -3), ""},
      {"right within", text_right("abc", 2), "bc"},
      {"right beyond", text_right("abc", 10), "abc"},
      {"right negative", text_right("abc", -1), ""},
      {"mid within", text_mid("abcdef", 2, 3), "bcd"},
      {"mid shortened", text_mid("abcdef", 5, 10), "ef"},
      {"mid start 0 not moved up", text_mid("abcdef", 0, 3), ""},
      {"mid start negative", text_mid("abcdef", -2, 10), ""},
      {"mid start past end", text_mid("abcdef", 7, 1), ""},
      {"mid last byte", text_mid("abcdef", 6, 1), "f"},
      {"mid zero count", text_mid("abcdef", 2, 0), ""},
      {"mid huge count", text_mid("abcdef", 3, 2147483647), "cdef"},
      {"left cuts a character", text_left(kZhong + kWen, 3), "\xD6\xD0\xCE"},
      {"left of empty", text_left("", 5), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // text_length counts bytes, not characters, so kZhong + "a" is 3 long; in the same way,
  // text_left(kZhong + kWen, 3) above keeps only the lead byte of kWen.
  EXPECT_EQ(text_length(""), 0);
  EXPECT_EQ(text_length(kZhong + "a"), 3);
}

// find_text gives a 1-based position counted from the first byte of the whole text, whatever start
// is, and -1 when nothing is found. Any start of 0 or below, the smallest Integer included, is
// read as 1. An empty sought text is found at 1 only while start lies within the text, so start 4
// on "abc" and an empty text both give -1. In "a" + kZhong + kWen the walk visits bytes 1, 2 and
// 4, and kWen is found at 4.
TEST(FindTextTest, Table) {
  struct Case {
    const char* name;
    Text text;
    Text sought;
    Integer start;
    bool ignore_case;
    Integer expected;
  };
  const Case cases[] = {
      {"plain", "abcabc", "c", 1, false, 3},
      {"empty sought", "abc", "", 1, false, 1},
      {"empty sought from 3 still 1", "abc", "", 3, false, 1},
      {"empty sought past end", "abc", "", 4, false, -1},
      {"empty in empty", "", "", 1, false, -1},
      {"counts from whole text", "abcabc", "c", 4, false, 6},
      {"start 0", "abcabc", "a", 0, false, 1},
      {"start negative", "abcabc", "a", -7, false, 1},
      {"start min", "abcabc", "a", -2147483647 - 1, false, 1},
      {"start max", "abcabc", "a", 2147483647, false, -1},
      {"start on match", "abcabc", "a", 4, false, 4},
      {"ignore case", "Content-Type", "content-type", 1, true, 1},
      {"respect case", "Content-Type", "content-type", 1, false, -1},
      {"no match", "abc", "d", 1, false, -1},
      {"sought longer than text", "ab", "abc", 1, false, -1},
      {"match at the very end", "abc", "bc", 1, false, 2},
      // D0 is the second byte of "中"; the walk steps over it.
      {"no match on second byte", kZhong + "x", "\xD0", 1, false, -1},
      {"no match on second byte, ignoring case", kZhong + "x", "\xD0", 1,
       true, -1},
      {"second byte then real match", kZhong + "\xD0" "a", "\xD0" "a", 1,
       false, 3},
      // "@" (0x40) as a trail byte must not match, a later one must.
      {"ascii trail byte skipped", "\x81" "@x@", "@", 1, false, 4},
      // A walk begun exactly on a second byte can match there.
      {"start inside a character", kZhong + "x", "\xD0", 2, false, 2},
      {"two-byte characters", "a" + kZhong + kWen, kWen, 1, false, 4},
      {"ignore case leaves two-byte bytes alone", "\xC1\xE1", "\xC1\xC1", 1,
       true, -1},
      {"ignore case folds only letters", "[", "{", 1, true, -1},
      // Ignoring case, a trail byte in the letter range is still a part of
      // its two-byte character: 81 61 and 81 41 differ.
      {"ignore case keeps trail bytes", "\x81" "a", "\x81" "A", 1, true, -1},
      {"ignore case, the same character", "x\x81" "A", "\x81" "A", 1, true,
       2},
      {"ignore case, other character then real match",
       "\x81" "a" "\x81" "A", "\x81" "A", 1, true, 3},
      {"ignore case, letters around a character fold",
       "q\x81" "aB", "Q\x81" "ab", 1, true, 1},
      {"ignore case, trail byte inside the sought text",
       "k\xB0" "z" "K\xB0" "Z", "K\xB0" "Z", 1, true, 4},
      // Final lone lead byte: a character of its own, matchable, no overrun.
      {"lone lead byte at end matched", "ab\x81", "\x81", 1, false, 3},
      {"lone lead byte at end, longer sought", "ab\x81", "\x81x", 1, false,
       -1},
  };
  // In "k\xB0" "z" "K\xB0" "Z" the sought "K\xB0" "Z" fails at 1, because that z is the trail of
  // B0 and is compared without folding; it matches at 4. Folding applies only to ASCII letters
  // that stand as whole characters, which is why "[" and "{" stay distinct.
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.text, c.sought, c.start, c.ignore_case), c.expected)
        << c.name;
  }
}

// replace_text takes case_sensitive, the opposite sense of find_text's ignore_case. A negative
// count means no limit, and 0 leaves the text unchanged. Matches are taken left to right without
// overlap, and inserted text is not searched again, so "aaa" with "aa" to "b" gives "ba". Bytes in
// front of start are kept as they are.
TEST(ReplaceTextTest, Table) {
  struct Case {
    const char* name;
    Text text;
    Text old_text;
    Text new_text;
    Integer start;
    Integer count;
    bool case_sensitive;
    Text expected;
  };
  const Case cases[] = {
      {"count 1", "a,b,c", ",", ";", 1, 1, true, "a;b,c"},
      {"no limit", "a,b,c", ",", ";", 1, -1, true, "a;b;c"},
      {"negative count", "a,b,c", ",", ";", 1, -5, true, "a;b;c"},
      {"count 0 unchanged", "a,b,c", ",", ";", 1, 0, true, "a,b,c"},
      {"no overlap", "aaa", "aa", "b", 1, -1, true, "ba"},
      {"inserted text not searched", "ab", "a", "aa", 1, -1, true, "aab"},
      {"remove ignoring case", "Set-Cookie: x", "set-cookie:", "", 1, -1,
       false, " x"},
      {"case sensitive misses", "Set-Cookie: x", "set-cookie:", "", 1, -1,
       true, "Set-Cookie: x"},
      {"ignoring case keeps trail bytes", "\x81" "a" "\x81" "A", "\x81" "A",
       "x", 1, -1, false, "\x81" "ax"},
      {"ignoring case folds letters beside characters",
       "\x81" "aB|\x81" "Ab", "\x81" "ab", "x", 1, -1, false,
       "x|\x81" "Ab"},
      {"from start", "a,b,c", ",", ";", 3, -1, true, "a,b;c"},
      {"start below 1", "a,b", ",", ";", -3, -1, true, "a;b"},
      {"start past end", "a,b", ",", ";", 4, -1, true, "a,b"},
      {"empty old", "abc", "", "x", 1, -1, true, "abc"},
      {"empty text", "", "a", "x", 1, -1, true, ""},
      {"not on second byte", kZhong + "\xD0", "\xD0", "x", 1, -1, true,
       kZhong + "x"},
      {"start inside a character", kZhong + "\xD0", "\xD0", "x", 2, -1, true,
       "\xD6xx"},
      {"two-byte characters", kZhong + kWen + kZhong, kZhong, kWen, 1, -1,
       true, kWen + kWen + kWen},
      {"lone lead byte at end kept", "a\x81", "b", "x", 1, -1, true, "a\x81"},
      {"rest shorter than old copied", "abcab", "abc", "x", 2, -1, true,
       "abcab"},
  };
  // With start 2, kZhong + "\xD0" (D6 D0 D0) is searched from its second byte, so both D0 bytes
  // are replaced and the result is D6 x x. From start 1 the walk steps over kZhong whole, and only
  // the third byte is replaced.
  for (const Case& c : cases) {
    EXPECT_EQ(replace_text(c.text, c.old_text, c.new_text, c.start, c.count,
                           c.case_sensitive),
              c.expected)
        << c.name;
  }
}

// Given only the text and the old text, the defaults replace every occurrence with the empty text.
TEST(ReplaceTextTest, DefaultsRemoveEveryOccurrence) {
  EXPECT_EQ(replace_text("a-b-c", "-"), "abc");
}

// Empty pieces are kept in the middle and at the front, but a trailing delimiter adds none, so ";"
// gives one empty piece and "" gives none. A max_count of nullopt means no limit. A max_count of 0
// or below gives an empty list, even where the empty delimiter would otherwise return the whole
// text as one piece.
TEST(SplitTextTest, Table) {
  struct Case {
    const char* name;
    Text text;
    Text delimiter;
    std::optional<Integer> max_count;
    TextList expected;
  };
  const Case cases[] = {
      {"two pieces", "a;b", ";", std::nullopt, {"a", "b"}},
      {"empty between", "a;;b", ";", std::nullopt, {"a", "", "b"}},
      {"delimiter first", ";a", ";", std::nullopt, {"", "a"}},
      {"delimiter last adds nothing", "a;", ";", std::nullopt, {"a"}},
      {"lone delimiter", ";", ";", std::nullopt, {""}},
      {"empty text", "", ";", std::nullopt, {}},
      {"max count drops the rest", "a;b;c", ";", 2, TextList{"a", "b"}},
      {"max count exactly enough", "a;b", ";", 2, TextList{"a", "b"}},
      {"max count 1", "a;b;c", ";", 1, TextList{"a"}},
      {"max count 0", "a;b", ";", 0, {}},
      {"negative max count", "a;b", ";", -1, {}},
      {"empty delimiter", "a;b", "", std::nullopt, {"a;b"}},
      {"empty delimiter, negative max", "a;b", "", -1, {}},
      {"long delimiter", "a; b; c", "; ", std::nullopt, {"a", "b", "c"}},
      {"delimiter not on second byte", kZhong + "\xD0" "b", "\xD0",
       std::nullopt, {kZhong, "b"}},
      {"no delimiter", "abc", ",", std::nullopt, {"abc"}},
      {"case counts", "aXbxc", "x", std::nullopt, {"aXb", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_text(c.text, c.delimiter, c.max_count), c.expected)
        << c.name;
  }
}

TEST(SplitTextTest, DefaultDelimiterIsComma) {
  EXPECT_EQ(split_text("a,b"), (TextList{"a", "b"}));
}

// Only 0x20 and A1 A1 are spaces; tab, CR and LF stay. In kAh + "\xA1" "x" bytes 2 and 3 are A1 A1
// but belong to two characters, and "\x81\x20" is one character, so neither holds a space.
TEST(SpacesTest, TrimAndRemove) {
  struct Case {
    const char* name;
    Text text;
    Text trimmed;
    Text removed;
  };
  const Case cases[] = {
      {"ascii", "  a b  ", "a b", "ab"},
      {"tab stays", "\tab ", "\tab", "\tab"},
      {"cr lf stay", "\r\nab\r\n", "\r\nab\r\n", "\r\nab\r\n"},
      {"full-width and ascii", kFullSpace + "ab  ", "ab", "ab"},
      {"mixed inside", Text("a b") + kFullSpace + "c",
       Text("a b") + kFullSpace + "c", "abc"},
      {"only spaces", " " + kFullSpace + " ", "", ""},
      {"empty", "", "", ""},
      {"A1 with another second byte stays", "\xA1\xA2 ", "\xA1\xA2",
       "\xA1\xA2"},
      // B0 A1 then A1 A1: the A1 of the first character is not a space start.
      {"A1 as second byte", kAh + kFullSpace, kAh, kAh},
      {"A1 as second byte before A1", kAh + "\xA1" "x", kAh + "\xA1" "x",
       kAh + "\xA1" "x"},
      {"lone A1 at end stays", " a\xA1", "a\xA1", "a\xA1"},
      {"two-byte character with 20 second byte is no space", "\x81\x20",
       "\x81\x20", "\x81\x20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_spaces(c.text), c.trimmed) << c.name;
    EXPECT_EQ(remove_spaces(c.text), c.removed) << c.name;
  }
}

TEST(ConcatTextTest, JoinsParts) {
  EXPECT_EQ(concat_text({"a", "", "bc", kZhong}), "abc" + kZhong);
  EXPECT_EQ(concat_text({"", ""}), "");
}

// Bytes compare as unsigned, so 0x80 sorts after "z" and "A" (0x41) before "a" (0x61); a proper
// prefix sorts first.
TEST(CompareTextTest, UnsignedBytesAndPrefixes) {
  struct Case {
    Text a;
    Text b;
    Integer expected;
  };
  const Case cases[] = {
      {Text(), "", 0},  {"a", "ab", -1}, {"b", "a", 1},
      {"a", "a", 0},    {"\x80", "z", 1}, {"z", "\xFF", -1},
      {"A", "a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_text(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

// The first byte is read as a signed char, so 0xFF gives -1 and 0x80 gives -128; the empty text
// gives 0.
TEST(FirstByteCodeTest, SignedByte) {
  EXPECT_EQ(first_byte_code(""), 0);
  EXPECT_EQ(first_byte_code("A"), 65);
  EXPECT_EQ(first_byte_code("\xFF"), -1);
  EXPECT_EQ(first_byte_code("\x80"), -128);
}

TEST(ScanTest, LongInputs) {
  // A long text of two-byte characters with one match at the end: the scan
  // must stay aligned over the whole length.
  Text text;
  for (int i = 0; i < 100000; ++i) text += kAh;
  text += "\xA1\xA1";
  // The text is 200002 bytes long, and its only full-width space as a character starts at 200001.
  // A byte-by-byte scan would already see A1 A1 at 200000, where the trail byte of the last kAh
  // meets the appended lead byte.
  EXPECT_EQ(find_text(text, kFullSpace), text_length(text) - 1);
  EXPECT_EQ(remove_spaces(text), text_left(text, text_length(text) - 2));
  EXPECT_EQ(replace_text(text, kFullSpace, "x"),
            text_left(text, text_length(text) - 2) + "x");
  // The trailing full-width space adds no empty piece, so splitting at it gives one piece.
  EXPECT_EQ(split_text(text, kFullSpace).size(), 1u);
}

}  // namespace
}  // namespace zelvora

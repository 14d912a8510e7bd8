/*
 * Table tests of merge_cookies and the helper routines that serve it. Each merge row runs on a
 * fresh copy of the request text, because merge_cookies writes its result back into that argument.
 * Both the returned value and the overwritten request are checked. Other tests cover one variable
 * passed as both inputs, a large merge, name extraction, lookups by name and by position, joins
 * without repeats, and the split into characters.
 */
#include "web/cookie_merge.h"

#include <string>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

struct MergeCase {
  Text request;
  Text returned;
  Text expected;
};

// The merge rows are the contract of the merge: order, winners, deletion
// and repeats, including the edges that come from splitting empty entries.
const MergeCase kMergeCases[] = {
    {"a=1; b=2", "b=3", "b=3; a=1"},
    {"sid=abc; lang=zh", "sid=deleted", "lang=zh"},
    {"", "x=1; y=2; x=1", "x=1; y=2"},
    {"a=1;a=2", "", "a=1"},
    {"b=1", "a=1; a=2", "a=1; a=2; b=1"},
    {"q=hello world", "", "q=helloworld"},
    {"A=1", "a=2", "a=2; A=1"},
    {"x=1", "y=DELETED", "y=DELETED; x=1"},
    {"flag", "flag=1", "flag=1"},
    {"=y", "=x", "=x"},
    {"a=1;;b=2", "", "a=1; ; b=2"},
    {"a=1;;", "", "a=1"},
    {";a=1", "x=1", "x=1; ; a=1"},
    {"", "a=1;;b=2;;c=3", "a=1; ; b=2; c=3"},
    {"", "a=1;;;", "a=1; "},
    {"", "x=deleted", ""},
    {"=deleted", "", ""},
    // Further edges.
    {"", "", ""},
    {"a=1", "", "a=1"},
    {"\xA1\xA1" "a=1\xA1\xA1;\tb=2", "", "a=1; \tb=2"},
    {"a=1", "a=deleted", ""},
    {"a=deleted; b=2", "", "b=2"},
    {"x=1;y=2", "x=9; x=9", "x=9; y=2"},
};

// An empty entry between others survives as "; ; ". An empty entry at the end leaves only a
// trailing "; ", which the final split at "; " drops, so "a=1;;" merges to "a=1".
TEST(MergeCookiesTest, Table) {
  for (const MergeCase& c : kMergeCases) {
    Text request = c.request;
    EXPECT_EQ(merge_cookies(request, c.returned), c.expected)
        << "request [" << c.request << "] returned [" << c.returned << "]";
    EXPECT_EQ(request, c.expected) << "request input not replaced";
  }
}

// Both arguments alias one variable. The returned side keeps a=1 and a=2, since repeats by name
// among returned entries stay. Every request name is already present, so none is added, and the
// space in "b = 3" is removed.
TEST(MergeCookiesTest, OneVariableForBothInputs) {
  Text cookies = "a=1; a=2; b = 3";
  EXPECT_EQ(merge_cookies(cookies, cookies), "a=1; a=2; b=3");
  EXPECT_EQ(cookies, "a=1; a=2; b=3");
}

TEST(MergeCookiesTest, ManyCookies) {
  // Every request name also comes back, every second one deleted.
  Text request;
  Text returned;
  Text expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "c" + std::to_string(i);
    request += name + "=old; ";
    // Odd i comes back "=deleted" and even i "=new". Every request name returns, so no "=old"
    // entry is added and only the even names remain.
    returned += name + (i % 2 ? "=deleted; " : "=new; ");
    if (i % 2 == 0) expected += name + "=new; ";
  }
  // Drops the final "; ", as merge_cookies does to its joined text.
  expected.resize(expected.size() - 2);
  EXPECT_EQ(merge_cookies(request, returned), expected);
}

TEST(CookieNameTest, Table) {
  struct Case {
    Text entry;
    Text name;
  };
  const Case cases[] = {
      {"a=1", "a"},   {" a =1", "a"}, {"flag", "flag"}, {" flag ", "flag"},
      {"=x", ""},     {"", ""},       {"a=b=c", "a"},   {"\tA=1", "\tA"},
  };
  // Tab is not a space, so "\tA=1" keeps it in the name; the name ends at the first "=", so
  // "a=b=c" gives "a".
  for (const Case& c : cases) EXPECT_EQ(cookie_name(c.entry), c.name) << c.entry;
}

TEST(CookieListTest, HasNameAndPosition) {
  const TextList entries{"a=1", "B=2", "flag", ""};
  EXPECT_TRUE(cookie_list_has_name(entries, "a"));
  EXPECT_TRUE(cookie_list_has_name(entries, "flag"));
  // The empty entry has the empty name, so that name is found; list_position compares whole
  // entries byte for byte, so "b=2" misses "B=2".
  EXPECT_TRUE(cookie_list_has_name(entries, ""));
  EXPECT_FALSE(cookie_list_has_name(entries, "b"));
  EXPECT_FALSE(cookie_list_has_name(TextList(), ""));

  EXPECT_EQ(list_position(entries, "B=2"), 2);
  EXPECT_EQ(list_position(entries, ""), 4);
  EXPECT_EQ(list_position(entries, "b=2"), -1);
  EXPECT_EQ(list_position(TextList(), ""), -1);
}

TEST(SplitUniqueTest, Table) {
  struct Case {
    const char* name;
    Text text;
    Text delimiter;
    bool split_at_delimiter;
    Text expected;
  };
  const Case cases[] = {
      {"at delimiter", "b,a,b,c,a", ",", true, "b,a,c"},
      {"characters joined", "abcab", "-", false, "a-b-c"},
      {"characters, empty delimiter", "abcab", "", false, "abc"},
      {"empty text", "", ",", true, ""},
      {"empty text, characters", "", "", false, ""},
      {"two-byte characters", "\xD6\xD0" "a\xD6\xD0", "", false,
       "\xD6\xD0" "a"},
      {"first empty piece survives", "a;;b;", ";", true, "a;;b"},
  };
  // Pieces are joined with the delimiter and the last delimiter is cut off, so an empty delimiter
  // cuts nothing. "a;;b;" splits into "a", "" and "b", which are distinct and all stay.
  for (const Case& c : cases) {
    EXPECT_EQ(split_unique(c.text, c.delimiter, c.split_at_delimiter),
              c.expected)
        << c.name;
  }
}

TEST(SplitCharactersTest, Table) {
  struct Case {
    const char* name;
    Text text;
    TextList expected;
  };
  const Case cases[] = {
      {"cr lf is one piece", "a\r\nb\r", {"a", "\r\n", "b", "\r"}},
      {"two-byte character", "\xD6\xD0" "a", {"\xD6\xD0", "a"}},
      {"lone lead byte at end", "a\x81", {"a", "\x81"}},
      {"0x80 is a single byte", "\x80" "a", {"\x80", "a"}},
      {"lf cr are two pieces", "\n\r", {"\n", "\r"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // The list starts non-empty to show that split_characters clears it before filling it.
    TextList pieces{"stale"};
    EXPECT_EQ(split_characters(c.text, pieces),
              static_cast<Integer>(c.expected.size()))
        << c.name;
    EXPECT_EQ(pieces, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zelvora

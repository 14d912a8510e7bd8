#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/object_services.h"
#include "platform/regexp_object.h"

namespace zelvora {
namespace {

const Text kPlaylistPattern =
    "value=\"(.*?)\"\\s+name[\\s\\S]*?column3 nowrap\">\\s+(.*?)\\s+</div>";
const Text kZhong = "\xD6\xD0";  // 中
const Text kWen = "\xCE\xC4";    // 文

class RegexObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_regexp_class();
    OleInitialize();
  }
  void TearDown() override {
    while (object_services_depth() > 0) CoUninitialize();
  }
};

TEST_F(RegexObjectTest, DefaultsIgnoreCaseMultilineGlobal) {
  RegexObject r;
  EXPECT_TRUE(r.create("^AB$", "ab\r\nAb\nx"));
  EXPECT_EQ(r.match_count(), 2);
  EXPECT_EQ(r.match_text(2), "Ab");
  EXPECT_TRUE(r.create("^AB$", "ab\r\nAb", true, false, false));
  EXPECT_EQ(r.match_count(), 0);
  EXPECT_TRUE(r.create("b", "bbb", false, true, false));
  EXPECT_EQ(r.match_count(), 1);
}

TEST_F(RegexObjectTest, RereadingAMatchFollowsTheLatestRun) {
  // The object keeps the last match it read; a new run, a copy or destroy
  // must never let an old match answer.
  RegexObject r;
  ASSERT_TRUE(r.create("(\\w)(\\d)", "a1 b2"));
  EXPECT_EQ(r.match_text(2), "b2");
  EXPECT_EQ(r.submatch_text(2, 1), "b");
  EXPECT_EQ(r.submatch_text(2, 2), "2");
  std::unique_ptr<RegexObject> copy = r.copy();
  ASSERT_TRUE(r.create("(\\w)(\\d)", "x7 y8 z9"));
  EXPECT_EQ(r.submatch_text(2, 1), "y");
  EXPECT_EQ(r.match_text(2), "y8");
  EXPECT_EQ(r.submatch_count(), 2);
  EXPECT_EQ(copy->submatch_text(2, 2), "2");
  EXPECT_EQ(copy->match_text(1), "a1");
  ASSERT_TRUE(r.create("(\\w)", "q"));
  EXPECT_EQ(r.submatch_text(2, 1), "");
  EXPECT_EQ(r.submatch_text(1, 1), "q");
  r.destroy();
  EXPECT_EQ(r.submatch_text(1, 1), "");
  EXPECT_EQ(r.match_count(), 0);
}

// The platform object by member name: a match, or its groups, that the
// caller still holds keeps answering for its own match while others are
// fetched, also when the collection reuses the objects it hands out.
TEST_F(RegexObjectTest, HeldMatchObjectsKeepTheirMatch) {
  AutomationObject re;
  ASSERT_TRUE(re.create("VBScript.RegExp"));
  re.put("Global", {true});
  re.put("Pattern", {"(\\w)(\\d)"});
  AutomationObject matches = re.call_object("Execute", {"a1 b2 c3"});
  ASSERT_EQ(matches.get_real("Count"), 3);
  AutomationObject first = matches.get_object("Item", {0});
  AutomationObject first_groups = first.get_object("SubMatches");
  AutomationObject second = matches.get_object("Item", {1});
  EXPECT_EQ(first.get_text("Value"), "a1");
  EXPECT_EQ(second.get_text("Value"), "b2");
  first.clear();  // its groups still hold match 0
  AutomationObject third = matches.get_object("Item", {2});
  EXPECT_EQ(first_groups.get_text("Item", {1}), "1");
  EXPECT_EQ(third.get_real("FirstIndex"), 6);
  first_groups.clear();
  second.clear();
  third.clear();
  // One at a time, in any order, as RegexObject reads them.
  const char* const letters[] = {"a", "b", "c"};
  for (int i : {2, 0, 1, 1}) {
    AutomationObject match = matches.get_object("Item", {i});
    EXPECT_EQ(match.get_object("SubMatches").get_text("Item", {0}),
              letters[i]);
    EXPECT_EQ(match.get_real("SubMatchIndex", {1}), 3 * i + 1);
  }
}

TEST_F(RegexObjectTest, FailuresGiveEmptyResults) {
  RegexObject r;
  EXPECT_EQ(r.match_count(), 0);  // before the first create
  EXPECT_EQ(r.pattern_text(), "");
  EXPECT_EQ(r.replace("x"), "");
  EXPECT_TRUE(r.create("(z)(y)", "abc"));
  EXPECT_EQ(r.match_count(), 0);
  EXPECT_EQ(r.submatch_count(), 0);
  EXPECT_FALSE(r.create("(a", "abc"));
  EXPECT_EQ(r.match_count(), 0);
  EXPECT_EQ(r.match_text(1), "");
  EXPECT_EQ(r.submatch_count(), 0);
  ASSERT_TRUE(r.create("(a)(b)?", "a"));
  EXPECT_EQ(r.submatch_count(), 2);
  Integer position = 99;
  for (Integer index : {0, 2, -1}) {
    EXPECT_EQ(r.match_text(index, &position), "");
    EXPECT_EQ(position, -1);
  }
  EXPECT_EQ(r.submatch_text(1, 0), "");
  EXPECT_EQ(r.submatch_text(1, 3), "");
  EXPECT_EQ(r.submatch_text(1, 2, &position), "");  // took no part
  EXPECT_EQ(position, -1);
}

TEST_F(RegexObjectTest, QuotePlaceholder) {
  const Text placeholder = "#\xD2\xFD\xBA\xC5";
  const Text pattern = "a=" + placeholder + "(.*?)" + placeholder;
  RegexObject r;
  EXPECT_TRUE(r.create(pattern, "a=\"v\"", std::nullopt, std::nullopt,
                       std::nullopt, true));
  EXPECT_EQ(r.pattern_text(), "a=\"(.*?)\"");
  EXPECT_EQ(r.submatch_text(1, 1), "v");
  EXPECT_TRUE(r.create(pattern, "a=\"v\""));
  EXPECT_EQ(r.pattern_text(), pattern);
  EXPECT_EQ(r.match_count(), 0);
}

TEST_F(RegexObjectTest, ReplaceDollarForms) {
  RegexObject r;
  ASSERT_TRUE(r.create("(\\w)(\\d)", "a1-b2"));
  EXPECT_EQ(r.replace("$2$1"), "1a-2b");
  EXPECT_EQ(r.replace("[$&|$`|$'|$$|$3]"), "[a1||-b2|$|$3]-[b2|a1-||$|$3]");
  EXPECT_EQ(r.match_count(), 2);  // replace changes nothing held
}

TEST_F(RegexObjectTest, PositionsAreByteOffsets) {
  struct Case {
    Text subject, pattern;
    Integer index;
    Integer expected;
  };
  const Case cases[] = {
      {"xab", "ab", 1, 1},
      {kZhong + "ab", "ab", 1, 2},
      {kZhong + kWen + "ab", "ab", 1, 4},
      {"aa", "a", 2, 1},
      {kZhong + "a" + kWen + "a", "a", 2, 5},
      // One-byte units: the euro byte 0x80, a rejected byte, a lead byte
      // whose trail is not one.
      {"\x80" "ab", "ab", 1, 1},
      {"\xFF" "ab", "ab", 1, 1},
      {"\x81 ab", "ab", 1, 2},
      // Far into a subject, past many mixed one- and two-byte units.
      {[] {
         Text t;
         for (int i = 0; i < 300; ++i) t += kZhong + "\xFF" "x";
         return t;
       }() + "ab",
       "ab", 1, 1200},
  };
  for (const Case& c : cases) {
    RegexObject r;
    ASSERT_TRUE(r.create(c.pattern, c.subject));
    Integer position = -5;
    EXPECT_EQ(r.match_text(c.index, &position), "a" + c.pattern.substr(1));
    EXPECT_EQ(position, c.expected) << c.subject;
  }
  // A group whose text also occurs earlier inside its match.
  RegexObject r;
  ASSERT_TRUE(r.create("x(b)(a)(b)", kZhong + "xbab"));
  Integer position = -5;
  EXPECT_EQ(r.submatch_text(1, 3, &position), "b");
  EXPECT_EQ(position, 5);
  EXPECT_EQ(r.submatch_text(1, 1, &position), "b");
  EXPECT_EQ(position, 3);
}

TEST_F(RegexObjectTest, PlaylistPatternOnFixturePages) {
  const Text page =
      "<li><input value=\"101\" name=\"c\">\r\n<div class=\"column3 nowrap\">"
      "\r\n 03:10\r\n</div>\r\n"
      "<INPUT VALUE=\"\"\r\nNAME=\"c\"><DIV CLASS=\"COLUMN3 NOWRAP\">\n " +
      kZhong + kWen + "\n</div>\n"
      "<input value=\"lost\" name=\"c\"><div>no third column</div>\n"
      "<input value=\"" + kZhong + "7\" name=\"c\">\n<div class=\"column3 "
      "nowrap\"> t </div>";
  RegexObject r;
  ASSERT_TRUE(r.create(kPlaylistPattern, page));
  ASSERT_EQ(r.match_count(), 3);
  EXPECT_EQ(r.submatch_text(1, 1), "101");
  EXPECT_EQ(r.submatch_text(2, 1), "");
  EXPECT_EQ(r.submatch_text(2, 2), kZhong + kWen);
  // The entry without its column3 part runs on to the next entry's tail.
  EXPECT_EQ(r.submatch_text(3, 1), "lost");
  EXPECT_EQ(r.submatch_text(3, 2), "t");
  Integer position = 0;
  r.submatch_text(3, 1, &position);
  EXPECT_EQ(position, static_cast<Integer>(page.find("lost")));
}

TEST_F(RegexObjectTest, ObjectServicesStayBalanced) {
  int depth = object_services_depth();
  {
    RegexObject r;
    EXPECT_EQ(object_services_depth(), depth + 1);
    ASSERT_TRUE(r.create("b", "abc"));
    std::unique_ptr<RegexObject> c = r.copy();
    EXPECT_EQ(object_services_depth(), depth + 2);
    r.destroy();
    r.destroy();
    EXPECT_EQ(c->match_text(1), "b");
    c->destroy();
    EXPECT_EQ(object_services_depth(), depth);
  }
  EXPECT_EQ(object_services_depth(), depth);
  EXPECT_EQ(automation_late_releases(), 0);
}

}  // namespace
}  // namespace zelvora

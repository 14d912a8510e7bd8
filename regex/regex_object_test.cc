#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/automation/object_services.h"
#include "platform/expression/object.h"
#include "tests/support/automation_testing.h"
#include "tests/support/expression_testing.h"  // PLAYLIST_PATTERN

namespace zelvora {
namespace {

const Text kPlaylistPattern{PLAYLIST_PATTERN};
const Text kZhong = "\xD6\xD0";  // 中
const Text kWen = "\xCE\xC4";    // 文

// Each test starts from the same state whatever ran before it: the class
// registered, the object services initialised once for the thread as
// start-up does, and given back in full afterwards.
class RegexObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_expression_class();
    while (object_services_depth() > 0) CoUninitialize();
    OleInitialize();
    late_before_ = AutomationTesting::late_releases();
  }
  void TearDown() override {
    EXPECT_EQ(AutomationTesting::late_releases(), late_before_)
        << "objects released after their services were shut down";
    while (object_services_depth() > 0) CoUninitialize();
  }

  int late_before_ = 0;
};

// One read from a RegexObject: match `match` (1-based), or group `group` of
// it when `group` is not 0; with the text and byte position it should give.
struct Read {
  Integer match;
  Integer group;
  Text text;
  std::optional<Integer> position = std::nullopt;
};

// Checks each read of `reads` on `r`; `label` names the case in messages.
void expect_reads(RegexObject& r, std::initializer_list<Read> reads,
                  const std::string& label) {
  for (const Read& read : reads) {
    Integer position = -5;
    const Text text = read.group == 0
                          ? r.match_text(read.match, &position)
                          : r.submatch_text(read.match, read.group, &position);
    EXPECT_EQ(text, read.text)
        << label << ": match " << read.match << " group " << read.group;
    if (read.position) {
      EXPECT_EQ(position, *read.position)
          << label << ": position of match " << read.match << " group "
          << read.group;
    }
  }
}

TEST_F(RegexObjectTest, OptionsDefaultToIgnoreCaseMultilineGlobal) {
  struct Case {
    Text pattern, subject;
    std::optional<Boolean> case_sensitive, multiline, global;
    Integer count;
    Text last;
  };
  const Case cases[] = {
      {"^AB$", "ab\r\nAb\nx", {}, {}, {}, 2, "Ab"},
      {"^AB$", "ab\r\nAb", true, false, false, 0, ""},
      {"^AB$", "AB\r\nAB", true, {}, {}, 2, "AB"},
      {"^AB$", "ab\nab", false, false, {}, 0, ""},
      {"b", "bbb", false, true, false, 1, "b"},
      {"b", "bbb", {}, {}, true, 3, "b"},
  };
  for (const Case& c : cases) {
    RegexObject r;
    EXPECT_TRUE(r.create(c.pattern, c.subject, c.case_sensitive, c.multiline,
                         c.global));
    EXPECT_EQ(r.match_count(), c.count) << c.pattern << " on " << c.subject;
    EXPECT_EQ(r.match_text(c.count), c.last) << c.pattern;
  }
}

// The object keeps the last match it read; a second run must never let a
// match of the first one answer.
TEST_F(RegexObjectTest, ReadsAnswerForTheLatestRun) {
  struct Case {
    const char* label;
    Text first_pattern, first_subject;
    Text second_pattern, second_subject;
    Integer groups_after;
    std::initializer_list<Read> reads_after;
  };
  const Case cases[] = {
      {"same pattern, longer subject", "(\\w)(\\d)", "a1 b2", "(\\w)(\\d)",
       "x7 y8 z9", 2, {{2, 1, "y"}, {2, 0, "y8"}, {3, 2, "9"}}},
      {"fewer groups", "(\\w)(\\d)", "a1 b2", "(\\w)", "q", 1,
       {{2, 1, ""}, {1, 1, "q"}, {1, 2, ""}}},
      {"no match", "(\\w)(\\d)", "a1 b2", "(z)", "a1 b2", 0,
       {{1, 0, ""}, {2, 1, ""}}},
  };
  for (const Case& c : cases) {
    RegexObject r;
    ASSERT_TRUE(r.create(c.first_pattern, c.first_subject));
    // Read every part of the first run, so that each is kept in turn.
    expect_reads(r, {{2, 0, "b2"}, {2, 1, "b"}, {2, 2, "2"}, {1, 0, "a1"}},
                 std::string(c.label) + ", first run");
    ASSERT_TRUE(r.create(c.second_pattern, c.second_subject));
    EXPECT_EQ(r.submatch_count(), c.groups_after) << c.label;
    expect_reads(r, c.reads_after, c.label);
  }
}

TEST_F(RegexObjectTest, CopyKeepsItsRunAndDestroyForgets) {
  RegexObject r;
  ASSERT_TRUE(r.create("(\\w)(\\d)", "a1 b2"));
  EXPECT_EQ(r.match_text(2), "b2");
  std::unique_ptr<RegexObject> copy = r.copy();
  ASSERT_TRUE(r.create("(\\w)(\\d)", "x7 y8 z9"));
  expect_reads(*copy, {{2, 2, "2", 4}, {1, 0, "a1", 0}}, "copy");
  expect_reads(r, {{2, 0, "y8", 3}}, "original");
  r.destroy();
  EXPECT_EQ(r.match_count(), 0);
  expect_reads(r, {{1, 1, "", -1}, {1, 0, "", -1}}, "destroyed");
  expect_reads(*copy, {{3, 0, ""}, {2, 1, "b"}}, "copy after destroy");
}

// The platform object by member name: a match, or its groups, that the
// caller still holds keeps answering for its own match while others are
// fetched, also when the collection reuses the objects it hands out.
TEST_F(RegexObjectTest, HeldMatchObjectsKeepTheirMatch) {
  AutomationObject re;
  ASSERT_TRUE(re.create(kExpressionProgId));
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

// Every read that has nothing to answer gives an empty text and position
// -1, in each state the object can be in.
TEST_F(RegexObjectTest, FailuresGiveEmptyResults) {
  struct Case {
    const char* state;
    std::optional<Text> pattern;  // nothing: no create at all
    Text subject;
    Boolean created;
    Integer count, groups;
    std::initializer_list<Read> reads;
  };
  const Case cases[] = {
      {"before the first create", std::nullopt, "", false, 0, 0,
       {{1, 0, "", -1}, {1, 1, "", -1}}},
      {"no match", "(z)(y)", "abc", true, 0, 0,
       {{1, 0, "", -1}, {1, 1, "", -1}}},
      {"pattern rejected", "(a", "abc", false, 0, 0,
       {{1, 0, "", -1}, {1, 1, "", -1}}},
      {"indexes outside", "(a)(b)?", "a", true, 1, 2,
       {{0, 0, "", -1},
        {2, 0, "", -1},
        {-1, 0, "", -1},
        {1, 0, "a", 0},
        {1, 3, "", -1},
        {2, 1, "", -1}}},
      {"a group that took no part", "(a)(b)?", "a", true, 1, 2,
       {{1, -1, "", -1}, {1, 2, "", -1}, {1, 1, "a", 0}}},
  };
  for (const Case& c : cases) {
    RegexObject r;
    if (c.pattern) {
      EXPECT_EQ(r.create(*c.pattern, c.subject), c.created) << c.state;
    }
    EXPECT_EQ(r.match_count(), c.count) << c.state;
    EXPECT_EQ(r.submatch_count(), c.groups) << c.state;
    expect_reads(r, c.reads, c.state);
  }
  RegexObject fresh;
  EXPECT_EQ(fresh.pattern_text(), "");
  EXPECT_EQ(fresh.replace("x"), "");
  RegexObject group_zero;
  ASSERT_TRUE(group_zero.create("(a)(b)?", "a"));
  EXPECT_EQ(group_zero.submatch_text(1, 0), "");
}

// One call of the expression object is one run, and a run that reaches its
// bound of time fails as any failed run does: create gives false and reads
// nothing, replace gives an empty text, the pattern stays readable. The
// class is registered with a bound of zero, which every run reaches at its
// first search; with the default bound the same calls succeed.
TEST_F(RegexObjectTest, RunThatReachesItsBoundFails) {
  struct Case {
    const char* name;
    Text pattern, subject;
  };
  const Case cases[] = {
      {"the playlist pattern", kPlaylistPattern,
       "<input value=\"a\" name=x><div class=\"column3 nowrap\">\r\n t\r\n</div>"},
      {"many matches", "(\\w)", Text(5000, 'w')},
      {"a backreference, no automaton", "(a+)+\\1c",
       Text(20, 'a') + "c"},
  };
  RunSettings bounded;
  bounded.give_up_seconds = 0;
  for (bool at_bound : {true, false}) {
    register_expression_class(at_bound ? bounded : RunSettings());
    for (const Case& c : cases) {
      RegexObject r;
      EXPECT_EQ(r.create(c.pattern, c.subject), !at_bound) << c.name;
      EXPECT_EQ(r.pattern_text(), c.pattern) << c.name;
      EXPECT_EQ(r.match_count() > 0, !at_bound) << c.name;
      EXPECT_EQ(r.submatch_count() > 0, !at_bound) << c.name;
      EXPECT_EQ(r.replace("x").empty(), at_bound) << c.name;
      if (at_bound) expect_reads(r, {{1, 0, "", -1}, {1, 1, "", -1}}, c.name);
    }
  }
}

TEST_F(RegexObjectTest, QuotePlaceholder) {
  const Text placeholder = "#\xD2\xFD\xBA\xC5";
  const Text pattern = "a=" + placeholder + "(.*?)" + placeholder;
  struct Case {
    std::optional<Boolean> quote_placeholder;
    Text pattern_held;
    Integer count;
  };
  const Case cases[] = {
      {true, "a=\"(.*?)\"", 1},
      {false, pattern, 0},
      {std::nullopt, pattern, 0},
  };
  for (const Case& c : cases) {
    RegexObject r;
    EXPECT_TRUE(r.create(pattern, "a=\"v\"", std::nullopt, std::nullopt,
                         std::nullopt, c.quote_placeholder));
    EXPECT_EQ(r.pattern_text(), c.pattern_held);
    EXPECT_EQ(r.match_count(), c.count);
    EXPECT_EQ(r.submatch_text(1, 1), c.count > 0 ? "v" : "");
  }
}

TEST_F(RegexObjectTest, ReplaceDollarForms) {
  struct Case {
    Text replacement, expected;
  };
  const Case cases[] = {
      {"$2$1", "1a-2b"},
      {"[$&|$`|$'|$$|$3]", "[a1||-b2|$|$3]-[b2|a1-||$|$3]"},
      {"", "-"},
      {"$", "$-$"},
  };
  for (const Case& c : cases) {
    RegexObject r;
    ASSERT_TRUE(r.create("(\\w)(\\d)", "a1-b2"));
    EXPECT_EQ(r.replace(c.replacement), c.expected) << c.replacement;
    EXPECT_EQ(r.match_count(), 2) << "replace changed what is held";
  }
}

TEST_F(RegexObjectTest, PositionsAreByteOffsets) {
  struct Case {
    Text subject, pattern;
    Read read;
  };
  const Case cases[] = {
      {"xab", "ab", {1, 0, "ab", 1}},
      {kZhong + "ab", "ab", {1, 0, "ab", 2}},
      {kZhong + kWen + "ab", "ab", {1, 0, "ab", 4}},
      {"aa", "a", {2, 0, "a", 1}},
      {kZhong + "a" + kWen + "a", "a", {2, 0, "a", 5}},
      // One-byte units: the euro byte 0x80, a rejected byte, a lead byte
      // whose trail is not one.
      {"\x80" "ab", "ab", {1, 0, "ab", 1}},
      {"\xFF" "ab", "ab", {1, 0, "ab", 1}},
      {"\x81 ab", "ab", {1, 0, "ab", 2}},
      // Far into a subject, past many mixed one- and two-byte units.
      {[] {
         Text t;
         for (int i = 0; i < 300; ++i) t += kZhong + "\xFF" "x";
         return t;
       }() + "ab",
       "ab",
       {1, 0, "ab", 1200}},
      // Groups whose text also occurs earlier inside their match.
      {kZhong + "xbab", "x(b)(a)(b)", {1, 3, "b", 5}},
      {kZhong + "xbab", "x(b)(a)(b)", {1, 1, "b", 3}},
      {kZhong + "xbab", "x(b)(a)(b)", {1, 2, "a", 4}},
  };
  for (const Case& c : cases) {
    RegexObject r;
    ASSERT_TRUE(r.create(c.pattern, c.subject));
    expect_reads(r, {c.read}, c.pattern + " on " + c.subject);
  }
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
  // The entry without its column3 part runs on to the next entry's tail.
  expect_reads(r,
               {{1, 1, "101"},
                {1, 2, "03:10"},
                {2, 1, ""},
                {2, 2, kZhong + kWen},
                {3, 1, "lost", static_cast<Integer>(page.find("lost"))},
                {3, 2, "t"}},
               "playlist page");
}

TEST_F(RegexObjectTest, ObjectServicesStayBalanced) {
  const int depth = object_services_depth();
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
}

}  // namespace
}  // namespace zelvora

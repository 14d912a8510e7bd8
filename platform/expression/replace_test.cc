/*
 * Runs each pattern over one subject and checks the text replace_matches builds from the template.
 * Without the global flag only the first match is replaced. "$3", "$0" and a trailing "$" stay
 * literal, and "$12" reads as group 1 followed by "2". A group that took no part gives empty text.
 */
#include "platform/expression/replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/expression/engine.h"

namespace zelvora {
namespace {

TEST(ExpressionReplace, DollarForms) {
  struct Case {
    std::u16string pattern, replacement, expected;
    bool global;
  };
  const std::u16string subject = u"x ab-cd y";
  const std::vector<Case> cases = {
      {u"(\\w)(\\w)", u"$2$1", u"x ba-dc y", true},
      {u"(\\w)(\\w)", u"$2$1", u"x ba-cd y", false},
      {u"-", u"[$`|$'|$&|$$]", u"x ab[x ab|cd y|-|$]cd y", true},
      {u"(a)(b)", u"$3$0$12$", u"x $3$0a2$-cd y", true},
      {u"(a)|(z)", u"<$2>", u"x <>b-cd y", true},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.pattern, {false, false, c.global});
    RunResult r = e->run(subject);
    EXPECT_EQ(replace_matches(subject, r.matches, c.replacement), c.expected);
  }
}

}  // namespace
}  // namespace zelvora

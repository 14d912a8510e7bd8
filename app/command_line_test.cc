// The listing's line form and the verdicts on how a request ended; the
// program run as a whole is tested in tests/command_line_program_test.cc.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"

namespace zelvora {
namespace {

// A GBK value comes out as one UTF-8 line. Undecodable bytes become U+FFFD, a backslash is doubled
// so the escaped CR, LF, VT and FF stay unambiguous, and a tab stays raw.
TEST(ListingLineTest, OneValueIsOneUtf8LineWithoutRawBytes) {
  struct Case {
    const char* name;
    Text value;  // GBK
    std::string line;
  };
  const Case cases[] = {
      {"ascii", "/audio/a.m4a", "/audio/a.m4a\n"},
      {"empty", "", "\n"},
      {"gbk_as_utf8", utf16_to_gbk(u"第一集.m4a"), "第一集.m4a\n"},
      {"byte_not_gbk", "a\xFF" "b", "a\uFFFDb\n"},
      {"lead_byte_at_the_end", "a\x81", "a\uFFFD\n"},
      {"backslash_doubled", "a\\n", "a\\\\n\n"},
      {"line_breaks_escaped", "a\r\nb\nc\rd\ve\ff", "a\\r\\nb\\nc\\rd\\ve\\ff\n"},
      {"tab_kept", "a\tb", "a\tb\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listing_line(c.value), c.line);
  }
}

TEST(ListingVerdictTest, EachKindOfEndingHasItsStatusAndLine) {
  struct Case {
    HttpTransferOutcome outcome;
    Integer status;
    int exit_status;
    std::string says;  // part of the message; empty: no message
  };
  using O = HttpTransferOutcome;
  // Status 0 fills the rows where no HTTP answer came. Only 200 and 204 list; 304 is an error
  // status like 404 and 500, and kBadRequest exits as no response.
  const Case cases[] = {
      {O::kOk, 200, kExitListed, ""},
      {O::kOk, 204, kExitListed, ""},
      {O::kOk, 404, kExitErrorStatus, "status 404"},
      {O::kOk, 500, kExitErrorStatus, "status 500"},
      {O::kOk, 304, kExitErrorStatus, "status 304"},
      {O::kTimedOut, 0, kExitTimedOut, "timed out"},
      {O::kFailed, 0, kExitNoResponse, "no connection"},
      {O::kTooManyRedirects, 0, kExitNoResponse, "redirects"},
      {O::kBodyTooLarge, 0, kExitNoResponse, "larger than"},
      {O::kCancelled, 0, kExitNoResponse, "called off"},
      {O::kBadRequest, 0, kExitNoResponse, "no HTTP answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    SCOPED_TRACE(c.status);
    const ListingVerdict verdict = listing_verdict(c.outcome, c.status);
    EXPECT_EQ(verdict.exit_status, c.exit_status);
    // An empty phrase marks a listed result, which must carry no message at all.
    if (c.says.empty()) {
      EXPECT_EQ(verdict.message, "");
    } else {
      // A failure message is matched on a key phrase rather than its full wording, and it must
      // stay one line with no LF.
      EXPECT_NE(verdict.message.find(c.says), std::string::npos)
          << verdict.message;
      EXPECT_EQ(verdict.message.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zelvora

// The listing's line form and the verdicts on how a request ended; the
// program run as a whole is tested in tests/command_line_program_test.cc.
#include "app/command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/listing/outcome_text.h"
#include "platform/codepage/codepage.h"

namespace zelvora {
namespace {

// Each value is GBK bytes and each expected line is UTF-8 with one closing LF. A byte that starts
// no GBK character (0xFF) or a lead byte cut off at the end (0x81) reads as U+FFFD. A backslash is
// doubled and CR, LF, VT and FF become backslash escapes, so an input backslash followed by n
// cannot pass for an escaped LF. A tab stays raw.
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
    // The case name marks which row failed, since every row reports from the same EXPECT line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listing_line(c.value), c.line);
  }
}

// The exit statuses by how the listing ended; the message is the ending's
// words from app/listing/outcome_text.h.
TEST(ListingVerdictTest, EachKindOfEndingHasItsStatusAndLine) {
  struct Case {
    ListingResult result;
    int exit_status;
  };
  using C = HttpFailureCause;
  using O = HttpTransferOutcome;
  // Only 200 and 204 list here. A 304 is an error status like 404 and 500, kFetchTooLong exits as
  // a timeout like kTimedOut, and every kFailed cause shares kExitNoResponse.
  const Case cases[] = {
      {{{O::kOk}, 200, 2}, kExitListed},
      {{{O::kOk}, 204, 0}, kExitListed},
      {{{O::kOk}, 404, 0}, kExitErrorStatus},
      {{{O::kOk}, 500, 3}, kExitErrorStatus},
      {{{O::kOk}, 304, 0}, kExitErrorStatus},
      {{{O::kTimedOut}}, kExitTimedOut},
      {{{O::kFetchTooLong}, 0, 0, 2500}, kExitTimedOut},
      {{{O::kFailed, C::kNameNotFound}}, kExitNoResponse},
      {{{O::kFailed, C::kConnectionRefused}}, kExitNoResponse},
      {{{O::kFailed, C::kNoConnection}}, kExitNoResponse},
      {{{O::kFailed, C::kSecureConnectionFailed}}, kExitNoResponse},
      {{{O::kFailed, C::kConnectionBroke}}, kExitNoResponse},
      {{{O::kFailed, C::kMalformedResponse}}, kExitNoResponse},
      {{{O::kFailed, C::kOther}}, kExitNoResponse},
      {{{O::kTooManyRedirects}}, kExitNoResponse},
      {{{O::kRedirectNotFollowed}}, kExitNoResponse},
      {{{O::kHeadersTooLarge}}, kExitNoResponse},
      {{{O::kBodyTooLarge}}, kExitNoResponse},
      {{{O::kCancelled}}, kExitNoResponse},
      // Refused by the request layer: nothing was sent, so it is no
      // missing response.
      {{{O::kBadRequest}}, kExitUsage},
      {{{O::kRequestTooLarge}}, kExitUsage},
  };
  for (const Case& c : cases) {
    // Outcome, cause and status together tell the rows apart; the enums are cast to int so the
    // trace prints them.
    SCOPED_TRACE(static_cast<int>(c.result.ending.outcome));
    SCOPED_TRACE(static_cast<int>(c.result.ending.cause));
    SCOPED_TRACE(c.result.status);
    const ListingVerdict verdict = listing_verdict(c.result);
    EXPECT_EQ(verdict.exit_status, c.exit_status);
    // The verdict's words are outcome_message's for the same result, so the wording lives in one
    // function.
    EXPECT_EQ(verdict.message, outcome_message(c.result));
    // Only a listed result has no message; every failure exit prints one.
    EXPECT_EQ(verdict.message.empty(), c.exit_status == kExitListed);
    // "no response" appears for timeouts and no-response endings and for none other, so an error
    // status or a refused request never says the server was silent.
    EXPECT_EQ(verdict.message.find("no response") != std::string::npos,
              c.exit_status == kExitNoResponse ||
                  c.exit_status == kExitTimedOut)
        << verdict.message;
  }
}

}  // namespace
}  // namespace zelvora

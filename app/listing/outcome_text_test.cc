// The words for each way a parse can end: every ending that is no plain
// success has its own words in both places, the status where there is one,
// and a note only when nothing was listed.
#include "app/listing/outcome_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zelvora {
namespace {

using C = HttpFailureCause;
using E = ListingEnd;
using O = HttpTransferOutcome;

struct Case {
  const char* name;
  ListingResult result;
  ListingEnd end;
};

// One row for each ending, reached the way a parse reaches it.
const Case kCases[] = {
    {"listed", {{O::kOk}, 200, 3}, E::kListed},
    {"no_entries", {{O::kOk}, 204, 0}, E::kNoEntries},
    {"error_status", {{O::kOk}, 404, 0}, E::kErrorStatus},
    {"redirect_status", {{O::kOk}, 302, 0}, E::kErrorStatus},
    {"refused", {{O::kBadRequest}}, E::kRefused},
    {"request_too_large", {{O::kRequestTooLarge}}, E::kRequestTooLarge},
    {"name_not_found", {{O::kFailed, C::kNameNotFound}}, E::kNameNotFound},
    {"connection_refused", {{O::kFailed, C::kConnectionRefused}},
     E::kConnectionRefused},
    {"no_connection", {{O::kFailed, C::kNoConnection}}, E::kNoConnection},
    {"secure_connection_failed", {{O::kFailed, C::kSecureConnectionFailed}},
     E::kSecureConnectionFailed},
    {"broke_off", {{O::kFailed, C::kConnectionBroke}}, E::kConnectionBroke},
    {"malformed", {{O::kFailed, C::kMalformedResponse}},
     E::kMalformedResponse},
    {"redirect_not_followed", {{O::kRedirectNotFollowed}},
     E::kRedirectNotFollowed},
    {"headers_too_large", {{O::kHeadersTooLarge}}, E::kHeadersTooLarge},
    {"body_too_large", {{O::kBodyTooLarge}}, E::kBodyTooLarge},
    {"redirects", {{O::kTooManyRedirects}}, E::kTooManyRedirects},
    {"timed_out", {{O::kTimedOut}}, E::kTimedOut},
    {"fetch_too_long", {{O::kFetchTooLong}, 0, 0, 2500}, E::kFetchTooLong},
    {"cancelled", {{O::kCancelled}}, E::kCancelled},
    {"other_failure", {{O::kFailed, C::kOther}}, E::kFailed},
};

TEST(OutcomeTextTest, EachEndingHasWordsOfItsOwnInBothPlaces) {
  std::map<std::string, const char*> messages;
  std::map<std::u16string, const char*> notes;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listing_end(c.result), c.end);
    const std::string message = outcome_message(c.result);
    const std::u16string note = outcome_note(c.result);
    const bool answered_2xx = c.end == E::kListed || c.end == E::kNoEntries;
    // The command line speaks when the service did not answer with success;
    // the window whenever nothing was listed.
    EXPECT_EQ(message.empty(), answered_2xx) << message;
    EXPECT_EQ(note.empty(), c.end == E::kListed);
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(note.find(u'\n'), std::u16string::npos);
    // Every placeholder is filled in.
    EXPECT_EQ(message.find('{'), std::string::npos) << message;
    EXPECT_EQ(note.find(u'{'), std::u16string::npos);
    // No two endings share words: the user can tell each from the others.
    if (!message.empty() && c.end != E::kErrorStatus) {
      EXPECT_TRUE(messages.emplace(message, c.name).second)
          << message << " also for " << messages[message];
    }
    if (!note.empty() && c.end != E::kErrorStatus) {
      EXPECT_TRUE(notes.emplace(note, c.name).second)
          << "the note also for " << notes[note];
    }
  }
}

TEST(OutcomeTextTest, StatusIsNamedInTheMessageAndTheNote) {
  for (const Integer status : {404, 500, 302, 100}) {
    SCOPED_TRACE(status);
    const ListingResult result{{O::kOk}, status, 0};
    const std::string digits = std::to_string(status);
    EXPECT_EQ(outcome_message(result),
              "the service answered with status " + digits);
    EXPECT_NE(outcome_note(result).find(
                  std::u16string(digits.begin(), digits.end())),
              std::u16string::npos);
    EXPECT_EQ(outcome_note(result).find(u"{"), std::u16string::npos);
  }
}

// Values listed: no note, whatever the status; the command line still
// names an error status.
TEST(OutcomeTextTest, ListedValuesShowNoNote) {
  for (const Integer status : {200, 299, 404, 500}) {
    SCOPED_TRACE(status);
    const ListingResult result{{O::kOk}, status, 2};
    EXPECT_EQ(outcome_note(result), u"");
    EXPECT_EQ(outcome_message(result).empty(), status < 300);
  }
}

// The limit on the whole fetch is named in seconds, as --max-time takes
// them.
TEST(OutcomeTextTest, FetchTimeLimitIsNamedInSeconds) {
  struct Case {
    Integer limit_ms;
    std::string message_ends;
    std::u16string note;
  };
  const Case cases[] = {
      {1000, "longer than 1 second", u"整个请求超过了 1 秒的时限"},
      {2500, "longer than 2.5 seconds", u"整个请求超过了 2.5 秒的时限"},
      {60000, "longer than 60 seconds", u"整个请求超过了 60 秒的时限"},
      {1, "longer than 0.001 seconds", u"整个请求超过了 0.001 秒的时限"},
      {1230, "longer than 1.23 seconds", u"整个请求超过了 1.23 秒的时限"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit_ms);
    const ListingResult result{{O::kFetchTooLong}, 0, 0, c.limit_ms};
    EXPECT_EQ(outcome_message(result),
              "no response: the whole fetch took " + c.message_ends);
    EXPECT_EQ(outcome_note(result), c.note);
  }
}

}  // namespace
}  // namespace zelvora

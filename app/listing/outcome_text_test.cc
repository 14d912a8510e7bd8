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
    {"listed", {O::kOk, C::kNone, 200, 3}, E::kListed},
    {"no_entries", {O::kOk, C::kNone, 204, 0}, E::kNoEntries},
    {"error_status", {O::kOk, C::kNone, 404, 0}, E::kErrorStatus},
    {"redirect_status", {O::kOk, C::kNone, 302, 0}, E::kErrorStatus},
    {"refused", {O::kBadRequest, C::kNone, 0, 0}, E::kRefused},
    {"name_not_found", {O::kFailed, C::kNameNotFound, 0, 0}, E::kNameNotFound},
    {"connection_refused", {O::kFailed, C::kConnectionRefused, 0, 0},
     E::kConnectionRefused},
    {"broke_off", {O::kFailed, C::kConnectionBroke, 0, 0},
     E::kConnectionBroke},
    {"malformed", {O::kFailed, C::kMalformedResponse, 0, 0},
     E::kMalformedResponse},
    {"other_failure", {O::kFailed, C::kOther, 0, 0}, E::kNoConnection},
    {"timed_out", {O::kTimedOut, C::kNone, 0, 0}, E::kTimedOut},
    {"redirects", {O::kTooManyRedirects, C::kNone, 0, 0},
     E::kTooManyRedirects},
    {"too_large", {O::kBodyTooLarge, C::kNone, 0, 0}, E::kBodyTooLarge},
    {"cancelled", {O::kCancelled, C::kNone, 0, 0}, E::kCancelled},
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
    const ListingResult result{O::kOk, C::kNone, status, 0};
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
    const ListingResult result{O::kOk, C::kNone, status, 2};
    EXPECT_EQ(outcome_note(result), u"");
    EXPECT_EQ(outcome_message(result).empty(), status < 300);
  }
}

}  // namespace
}  // namespace zelvora

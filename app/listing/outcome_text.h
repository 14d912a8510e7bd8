// The words that tell the user what a parse came to. One table holds them:
// the command line's message (English, for standard error) and the
// window's note (Chinese, shown in 编辑框2) of each ending stand side by
// side, so that the two never disagree.
#ifndef ZELVORA_APP_LISTING_OUTCOME_TEXT_H_
#define ZELVORA_APP_LISTING_OUTCOME_TEXT_H_

#include <string>

#include "app/listing/playlist_values.h"

namespace zelvora {

// How a parse ended, as the user is told it.
enum class ListingEnd {
  kListed,             // a 2xx response whose page held entries
  kNoEntries,          // a 2xx response whose page held none
  kErrorStatus,        // a response with another status, entries or none
  kRefused,            // the request layer refused the request: nothing sent
  kRequestTooLarge,    // refused for its size (the address): nothing sent
  kNameNotFound,       // no connection: the host name did not resolve
  kConnectionRefused,  // no connection: it was refused
  kNoConnection,       // no connection, for another reason
  kSecureConnectionFailed,  // connected, but no TLS connection was set up
  kConnectionBroke,    // the connection broke off before the response ended
  kMalformedResponse,  // the answer was no HTTP response
  kRedirectNotFollowed,  // a redirect to an address the tool won't follow
  kHeadersTooLarge,    // the answer's headers passed libcurl's limits
  kBodyTooLarge,       // the body passed the transfer's limit
  kTooManyRedirects,
  kTimedOut,           // nothing arrived within the time limit
  kFetchTooLong,       // the whole fetch passed its own limit (--max-time)
  kCancelled,          // the wait was called off (the window closed)
  kFailed,             // failed for a reason the transfer does not name
};

// The ending of `result`.
ListingEnd listing_end(const ListingResult& result);

// The command line's one-line message for `result`, without the program's
// name in front or a line end behind; empty for a 2xx response.
std::string outcome_message(const ListingResult& result);

// The window's note for `result`: empty when values were listed, otherwise
// one short line in Chinese that names the cause.
std::u16string outcome_note(const ListingResult& result);

}  // namespace zelvora

#endif  // ZELVORA_APP_LISTING_OUTCOME_TEXT_H_

// How a fetch ended: whether a response arrived and, when none did, why.
// It travels as a value the whole way up: the transfer finds it out
// (platform/http/transfer_ending.h) and returns it in its result
// (platform/http/transfer.h); the HTTP request object's Send reports it as
// the status of the call (send_status, platform/http/request.h);
// web_request hands it to its caller (web/web_request.h); the listing puts
// it in its result (app/listing/playlist_values.h), and the front ends tell
// the user in its words (app/listing/outcome_text.h).
#ifndef ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_
#define ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_

namespace zelvora {

enum class HttpTransferOutcome {
  kOk,
  kBadRequest,        // a method, address or header that cannot be sent;
                      // nothing went out
  kRequestTooLarge,   // a request line and headers over the size the
                      // transfer can send; nothing went out
  kTimedOut,          // nothing arrived (or went out) for the idle limit,
                      // or the connection was not made in time
  kFetchTooLong,      // the whole fetch took longer than its own limit
  kTooManyRedirects,
  kRedirectNotFollowed,  // a redirect to an address that is not a valid
                         // http or https address, which is not followed
  kHeadersTooLarge,   // an answer whose header section, or one line of it,
                      // is larger than libcurl accepts
  kBodyTooLarge,
  kFailed,            // no connection, a broken or unreadable response...
  kCancelled,         // the network waiter called the wait off
};

// Why a transfer ended kFailed, as far as libcurl tells it apart; kNone
// for every other outcome, whose name says why already.
enum class HttpFailureCause {
  kNone,
  kNameNotFound,       // the host name (or the proxy's) did not resolve
  kConnectionRefused,  // the server (or the proxy) refused the connection
  kNoConnection,       // no connection was made for another reason: an
                       // unreachable network or host...
  kSecureConnectionFailed,  // connected, but the TLS handshake failed
  kConnectionBroke,    // the connection closed or was reset before the
                       // response was complete, or before it began
  kMalformedResponse,  // what came back is no HTTP response it can read
  kOther,              // anything else libcurl does not tell apart
};

// An outcome with its cause.
struct FetchEnding {
  HttpTransferOutcome outcome = HttpTransferOutcome::kOk;
  HttpFailureCause cause = HttpFailureCause::kNone;

  friend bool operator==(const FetchEnding&, const FetchEnding&) = default;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_

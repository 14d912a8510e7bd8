// How a fetch ended: whether a response arrived and, when none did, why.
// The transfer finds it out (platform/http/transfer_ending.h); the front
// ends tell the user in its words (app/listing/outcome_text.h).
#ifndef ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_
#define ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_

namespace zelvora {

enum class HttpTransferOutcome {
  kOk,
  kBadRequest,        // a method, address or header that cannot be sent;
                      // nothing went out
  kTimedOut,
  kTooManyRedirects,
  kBodyTooLarge,
  kFailed,            // no connection, a broken response, a TLS failure...
  kCancelled,         // the network waiter called the wait off
};

// Why a transfer ended kFailed, as far as libcurl tells it apart; kNone
// for every other outcome, whose name says why already.
enum class HttpFailureCause {
  kNone,
  kNameNotFound,       // the host name (or the proxy's) did not resolve
  kConnectionRefused,  // the server (or the proxy) refused the connection
  kConnectionBroke,    // the connection closed or was reset before the
                       // response was complete, or before it began
  kMalformedResponse,  // what came back is no HTTP response it can read
                       // or follow
  kOther,              // anything else: an unreachable network, TLS...
};

// An outcome with its cause.
struct FetchEnding {
  HttpTransferOutcome outcome = HttpTransferOutcome::kOk;
  HttpFailureCause cause = HttpFailureCause::kNone;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_FETCH_ENDING_H_

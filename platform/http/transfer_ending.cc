#include "platform/http/transfer_ending.h"

#include <cerrno>

namespace zelvora {
namespace {

// True once the transfer reached a server: it connected or followed a
// redirect. Before that a failure lies with the request, after it with
// what came back.
bool reached_a_server(CURL* easy) {
  long connects = 0;
  long redirects = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
  return connects > 0 || redirects > 0;
}

// The system's error behind the last failed socket call, 0 for none.
long socket_error(CURL* easy) {
  long error = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
  return error;
}

// A receive error is a broken connection when the socket said so, and
// otherwise libcurl's verdict on the bytes (a chunk it cannot decode).
bool is_broken_connection(long error) {
  return error == ECONNRESET || error == ECONNABORTED || error == EPIPE ||
         error == ETIMEDOUT;
}

HttpFailureCause failure_cause(CURLcode code, CURL* easy) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailureCause::kNameNotFound;
    case CURLE_COULDNT_CONNECT:
      return socket_error(easy) == ECONNREFUSED
                 ? HttpFailureCause::kConnectionRefused
                 : HttpFailureCause::kOther;
    case CURLE_GOT_NOTHING:    // closed before any answer
    case CURLE_PARTIAL_FILE:   // closed before the announced end
    case CURLE_SEND_ERROR:
      return HttpFailureCause::kConnectionBroke;
    case CURLE_RECV_ERROR:
      return is_broken_connection(socket_error(easy))
                 ? HttpFailureCause::kConnectionBroke
                 : HttpFailureCause::kMalformedResponse;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an HTTP/0.9 answer, a redirect to
    case CURLE_URL_MALFORMAT:         // another scheme or to no address
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpFailureCause::kMalformedResponse;
    default:
      return HttpFailureCause::kOther;
  }
}

}  // namespace

FetchEnding transfer_ending(CURLcode code, CURL* easy, bool timed_out,
                            bool body_too_large, bool cancelled) {
  FetchEnding ending;
  if (code == CURLE_OK) {
    ending.outcome = HttpTransferOutcome::kOk;
  } else if (cancelled) {
    ending.outcome = HttpTransferOutcome::kCancelled;
  } else if (timed_out || code == CURLE_OPERATION_TIMEDOUT) {
    ending.outcome = HttpTransferOutcome::kTimedOut;
  } else if (body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
    ending.outcome = HttpTransferOutcome::kBodyTooLarge;
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    ending.outcome = HttpTransferOutcome::kTooManyRedirects;
  } else if ((code == CURLE_URL_MALFORMAT ||
              code == CURLE_UNSUPPORTED_PROTOCOL) &&
             !reached_a_server(easy)) {
    ending.outcome = HttpTransferOutcome::kBadRequest;
  } else {
    ending.outcome = HttpTransferOutcome::kFailed;
    ending.cause = failure_cause(code, easy);
  }
  return ending;
}

}  // namespace zelvora

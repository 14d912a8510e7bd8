#include "platform/http/transfer_ending.h"

#include <cerrno>

namespace zelvora {
namespace {

// libcurl's limits on an answer's header section: one line of it, and all
// its lines together (CURL_MAX_HTTP_HEADER, and MAX_HTTP_RESP_HEADER_SIZE
// inside libcurl, the same in 7.88 and 8). A line over the first ends the
// transfer with CURLE_OUT_OF_MEMORY (CURLE_TOO_LARGE from 8.6); a section
// over the second with CURLE_RECV_ERROR, before libcurl hands over the
// line that passed it. So when that happens, the lines handed over already
// hold more than the difference.
constexpr std::size_t kCurlHeaderLineLimit = 100 * 1024;
constexpr std::size_t kCurlHeaderSectionLimit = 300 * 1024;

long info_long(CURL* easy, CURLINFO info) {
  long value = 0;
  curl_easy_getinfo(easy, info, &value);
  return value;
}

// True once the transfer reached a server: it connected or followed a
// redirect. Before that a failure lies with the request, after it with
// what came back.
bool reached_a_server(CURL* easy) {
  return info_long(easy, CURLINFO_NUM_CONNECTS) > 0 ||
         info_long(easy, CURLINFO_REDIRECT_COUNT) > 0;
}

// True when the transfer failed on the redirect it got last: libcurl could
// not parse its Location (CURLE_URL_MALFORMAT), or refused its scheme
// (CURLE_UNSUPPORTED_PROTOCOL, which an HTTP/0.9 answer gives too).
bool failed_on_redirect(CURLcode code, const TransferChecks& checks) {
  if (!checks.ended_at_redirect) return false;
  return code == CURLE_URL_MALFORMAT || checks.redirect_leaves_http;
}

// True while the header section of the answer to the request on the wire
// has not arrived whole: each redirect followed took one whole answer.
bool answer_head_open(CURL* easy, const TransferChecks& checks) {
  return checks.whole_answers <= info_long(easy, CURLINFO_REDIRECT_COUNT);
}

// True when no byte of any request went out.
bool nothing_sent(CURL* easy) {
  return info_long(easy, CURLINFO_REQUEST_SIZE) == 0;
}

// The system's error behind the last failed socket call, 0 for none.
long socket_error(CURL* easy) { return info_long(easy, CURLINFO_OS_ERRNO); }

// A receive error is a broken connection when the socket said so, and
// otherwise libcurl's verdict on the bytes (a chunk it cannot decode).
bool is_broken_connection(long error) {
  return error == ECONNRESET || error == ECONNABORTED || error == EPIPE ||
         error == ETIMEDOUT;
}

// libcurl's codes for "larger than a buffer of its own may grow".
bool is_too_large(CURLcode code) {
#if LIBCURL_VERSION_NUM >= 0x080600
  if (code == CURLE_TOO_LARGE) return true;
#endif
  return code == CURLE_OUT_OF_MEMORY;
}

HttpFailureCause failure_cause(CURLcode code, CURL* easy) {
  // A proxy that refused to open a tunnel: no connection to the server.
  const long tunnel = info_long(easy, CURLINFO_HTTP_CONNECTCODE);
  if (tunnel != 0 && (tunnel < 200 || tunnel > 299)) {
    return HttpFailureCause::kNoConnection;
  }
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailureCause::kNameNotFound;
    case CURLE_COULDNT_CONNECT:
      return socket_error(easy) == ECONNREFUSED
                 ? HttpFailureCause::kConnectionRefused
                 : HttpFailureCause::kNoConnection;
    case CURLE_PROXY:  // a proxy's handshake failed
      return HttpFailureCause::kNoConnection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return HttpFailureCause::kSecureConnectionFailed;
    case CURLE_GOT_NOTHING:    // closed before any answer
    case CURLE_PARTIAL_FILE:   // closed before the announced end
    case CURLE_SEND_ERROR:
      return HttpFailureCause::kConnectionBroke;
    case CURLE_RECV_ERROR:
      return is_broken_connection(socket_error(easy))
                 ? HttpFailureCause::kConnectionBroke
                 : HttpFailureCause::kMalformedResponse;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an HTTP/0.9 answer
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpFailureCause::kMalformedResponse;
    default:
      return HttpFailureCause::kOther;
  }
}

HttpTransferOutcome outcome_of(CURLcode code, CURL* easy,
                               const TransferChecks& checks) {
  if (code == CURLE_OK) return HttpTransferOutcome::kOk;
  if (checks.cancelled) return HttpTransferOutcome::kCancelled;
  if (checks.fetch_too_long) return HttpTransferOutcome::kFetchTooLong;
  if (checks.timed_out || code == CURLE_OPERATION_TIMEDOUT) {
    return HttpTransferOutcome::kTimedOut;
  }
  if (checks.body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return HttpTransferOutcome::kBodyTooLarge;
  }
  if (code == CURLE_TOO_MANY_REDIRECTS) {
    return HttpTransferOutcome::kTooManyRedirects;
  }
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    if (!reached_a_server(easy)) return HttpTransferOutcome::kBadRequest;
    if (failed_on_redirect(code, checks)) {
      return HttpTransferOutcome::kRedirectNotFollowed;
    }
  }
  if (is_too_large(code) && reached_a_server(easy)) {
    if (nothing_sent(easy)) return HttpTransferOutcome::kRequestTooLarge;
    if (answer_head_open(easy, checks)) {
      return HttpTransferOutcome::kHeadersTooLarge;
    }
  }
  if (code == CURLE_RECV_ERROR && !is_broken_connection(socket_error(easy)) &&
      answer_head_open(easy, checks) &&
      checks.open_header_bytes >
          kCurlHeaderSectionLimit - kCurlHeaderLineLimit) {
    return HttpTransferOutcome::kHeadersTooLarge;
  }
  return HttpTransferOutcome::kFailed;
}

}  // namespace

FetchEnding transfer_ending(CURLcode code, CURL* easy,
                            const TransferChecks& checks) {
  FetchEnding ending;
  ending.outcome = outcome_of(code, easy, checks);
  if (ending.outcome == HttpTransferOutcome::kFailed) {
    ending.cause = failure_cause(code, easy);
  }
  return ending;
}

}  // namespace zelvora

// One HTTP exchange over libcurl, as the platform's HTTP request object
// performs it: the request exactly as described here (no header of the
// client's own besides Host, the framing headers and what a proxy needs),
// and the final response as the server sent it.
#ifndef ZELVORA_PLATFORM_HTTP_TRANSFER_H_
#define ZELVORA_PLATFORM_HTTP_TRANSFER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/fetch_ending.h"

namespace zelvora {

// The largest response body a transfer accepts: 256 MiB.
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{256} << 20;

// The largest request head (request line and header lines, as this
// transfer counts them) a transfer sends: libcurl refuses a larger one
// after it has connected, so the transfer refuses it before.
inline constexpr std::size_t kMaxRequestHeadBytes = std::size_t{1} << 20;

// Time limits in milliseconds; 0 means no limit. The connection phase (name
// lookup, TCP, TLS and proxy handshakes) is bounded by resolve + connect,
// and the name lookup alone by resolve. Send and receive are idle limits:
// the request ends when nothing was sent (while the body is going out) or
// nothing received (after that) for that long. Receiving counts every byte
// as it arrives, in the status line, the headers or the body alike. Fetch
// bounds the whole transfer, from its start to its end, however busy
// (kFetchTooLong).
struct HttpTimeouts {
  int resolve_ms = 0;
  int connect_ms = 60000;
  int send_ms = 30000;
  int receive_ms = 30000;
  int fetch_ms = 0;
};

// Which proxy a transfer goes through.
enum class ProxyMode {
  kEnvironment,  // http_proxy, https_proxy and no_proxy as set
  kDirect,       // no proxy, whatever the environment says
  kNamed,        // the proxy in HttpTransferRequest::proxy
};

struct HttpTransferRequest {
  std::string method = "GET";  // an RFC 9110 token
  std::string url;             // an http or https address, already encoded
  // Header lines in the order they are sent. "Proxy-Authorization" goes
  // only to a proxy; "Content-Length" and "Transfer-Encoding" are dropped,
  // since the transfer frames the body itself. An empty value is sent as
  // an empty value.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;  // sent as it is; never with HEAD
  HttpTimeouts timeouts;
  bool follow_redirects = true;  // at most 10, then the transfer fails
  bool verify_peer = true;       // the certificate chain, usage and dates
  bool verify_host = true;       // the certificate names the host
  ProxyMode proxy_mode = ProxyMode::kEnvironment;
  std::string proxy;         // host:port (or a proxy URL) for kNamed
  std::string proxy_bypass;  // hosts reached directly under kNamed
  std::size_t max_body_bytes = kMaxResponseBodyBytes;
};

struct HttpTransferResponse {
  int status = 0;
  // The final response's header lines as "Name: value", in arrival order;
  // no status line, nothing from redirect hops, 1xx responses or trailers.
  std::vector<std::string> header_lines;
  std::vector<std::uint8_t> body;
};

struct HttpTransferResult {
  FetchEnding ending{HttpTransferOutcome::kFailed, HttpFailureCause::kOther};
  HttpTransferResponse response;  // empty unless ending.outcome is kOk
};

// Performs `request` and returns once the final response arrived or the
// transfer failed. It waits for the network through the installed
// NetworkWaiter (platform/http/network_wait.h), or blocks when none is
// installed. Never throws.
HttpTransferResult perform_http_transfer(const HttpTransferRequest& request);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_TRANSFER_H_

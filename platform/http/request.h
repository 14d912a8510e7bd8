// The platform's HTTP request object, reached through the automation layer
// under kHttpRequestProgId. Member names match without regard to case:
//
//   SetTimeouts(resolve, connect, send, receive)  milliseconds; 0 or -1 is
//       no limit. Before any call: none, 60000, 30000, 30000. Receive
//       counts from the last byte that arrived, wherever it fell
//       (HttpTimeouts, platform/http/transfer.h).
//   SetProxy(setting[, server[, bypass]])  0 the environment's proxy
//       (http_proxy, https_proxy, no_proxy), 1 none, 2 the named server.
//   Open(method, url[, asynchronous])  starts a new request and forgets the
//       previous response. Fails for an asynchronous request, a method that
//       is no token, or an address that is not http or https (the address
//       is percent-encoded as request_url says).
//   Option(index) / Option(index) = value  the indexes below (kOption...):
//       4: certificate errors to ignore (0x0100 unknown authority, 0x0200
//       wrong usage, 0x2000 bad date switch the chain check off; 0x1000 bad
//       name the name check); 6: follow redirects (true at first; at most
//       10, then Send fails); 1 (read only): the address of the request;
//       100, the object's own: milliseconds the whole of each Send may take
//       (0 at first: no limit; 0 or -1 for none).
//   SetRequestHeader(name, value)  adds a header, or replaces the value of
//       one of that name. Fails for a name that is no token and for CR, LF
//       or a zero in either. Headers set while no request is open are kept
//       for the next Open. "Proxy-Authorization" goes only to a proxy.
//   Send([body])  a byte array as it is, any other value as the GBK bytes
//       of its text. Returns when the response arrived or the request
//       failed (time-out, no connection, over 256 MiB of body, the wait
//       called off by the network waiter...); a failed request leaves no
//       response. How it ended is the status of the call (send_status
//       below): kOk for a response, a status of the object's own for each
//       other ending. It waits as platform/http/network_wait.h says. With
//       no request open it ends kBadRequest and drops the headers kept for
//       the next Open: they belonged to this one.
//   ResponseBody  the body bytes as a byte array.
//   GetAllResponseHeaders()  the final response's header lines "Name: value"
//       joined by CR LF; header values are read as GBK.
//   Status  the status code.
// Without a response, Status is 0 and the headers and body are empty.
// Header values and text bodies go out as GBK bytes, the tool's Text.
#ifndef ZELVORA_PLATFORM_HTTP_REQUEST_H_
#define ZELVORA_PLATFORM_HTTP_REQUEST_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/automation/automation.h"
#include "platform/http/fetch_ending.h"

namespace zelvora {

inline constexpr std::string_view kHttpRequestProgId =
    "WinHttp.WinHttpRequest.5.1";

// The Option indexes the object knows.
inline constexpr std::int32_t kOptionUrl = 1;
inline constexpr std::int32_t kOptionIgnoredCertificateErrors = 4;
inline constexpr std::int32_t kOptionFollowRedirects = 6;
inline constexpr std::int32_t kOptionFetchTimeLimit = 100;

// The certificate errors option 4 may name.
inline constexpr std::int32_t kIgnoreUnknownAuthority = 0x0100;
inline constexpr std::int32_t kIgnoreWrongUsage = 0x0200;
inline constexpr std::int32_t kIgnoreInvalidName = 0x1000;
inline constexpr std::int32_t kIgnoreInvalidDate = 0x2000;
inline constexpr std::int32_t kIgnoreAllCertificateErrors =
    kIgnoreUnknownAuthority | kIgnoreWrongUsage | kIgnoreInvalidName |
    kIgnoreInvalidDate;

// A new HTTP request object.
std::shared_ptr<AutomationDispatch> make_http_request();

// The status Send's call ends with for `ending`: kOk for kOk, and for
// every other ending a status of the object's own (class_status), a
// different one for each outcome and cause.
AutomationStatus send_status(const FetchEnding& ending);

// The ending a Send call's `status` reports, as send_status made it. Any
// other failure of the call (arguments Send refuses, a Send on an object
// of another class) reads as kBadRequest: no request went out.
FetchEnding send_ending(AutomationStatus status);

// Registers make_http_request under kHttpRequestProgId, replacing whatever
// was registered there. Start-up calls it; so do tests that replaced it.
void register_http_request_class();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_REQUEST_H_

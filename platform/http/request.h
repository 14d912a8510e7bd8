// The platform's HTTP request object, reached through the automation layer
// under kHttpRequestProgId. Member names match without regard to case:
//
//   SetTimeouts(resolve, connect, send, receive)  milliseconds; 0 or -1 is
//       no limit. Before any call: none, 60000, 30000, 30000.
//   SetProxy(setting[, server[, bypass]])  0 the environment's proxy
//       (http_proxy, https_proxy, no_proxy), 1 none, 2 the named server.
//   Open(method, url[, asynchronous])  starts a new request and forgets the
//       previous response. Fails for an asynchronous request, a method that
//       is no token, or an address that is not http or https (the address
//       is percent-encoded as request_url says).
//   Option(index) / Option(index) = value  4: certificate errors to ignore
//       (0x0100 unknown authority, 0x0200 wrong usage, 0x2000 bad date
//       switch the chain check off; 0x1000 bad name the name check);
//       6: follow redirects (true at first; at most 10, then Send fails);
//       1 (read only): the address of the request.
//   SetRequestHeader(name, value)  adds a header, or replaces the value of
//       one of that name. Fails for a name that is no token and for CR, LF
//       or a zero in either. Headers set while no request is open are kept
//       for the next Open. "Proxy-Authorization" goes only to a proxy.
//   Send([body])  a byte array as it is, any other value as the GBK bytes
//       of its text. Returns when the response arrived or the request
//       failed (time-out, no connection, over 256 MiB of body, the wait
//       called off by the network waiter...); a failed request leaves no
//       response. It waits as platform/http/network_wait.h says. With no request open it fails and drops
//       the headers kept for the next Open: they belonged to this one.
//   ResponseBody  the body bytes as a byte array.
//   GetAllResponseHeaders()  the final response's header lines "Name: value"
//       joined by CR LF; header values are read as GBK.
//   Status  the status code.
// Without a response, Status is 0 and the headers and body are empty.
// Header values and text bodies go out as GBK bytes, the tool's Text.
#ifndef ZELVORA_PLATFORM_HTTP_REQUEST_H_
#define ZELVORA_PLATFORM_HTTP_REQUEST_H_

#include <memory>
#include <string_view>

#include "platform/automation/automation.h"
#include "platform/http/transfer.h"

namespace zelvora {

inline constexpr std::string_view kHttpRequestProgId =
    "WinHttp.WinHttpRequest.5.1";

// A new HTTP request object.
std::shared_ptr<AutomationDispatch> make_http_request();

// How the last Send on the calling thread ended: kOk when a response
// arrived, otherwise why none did (kBadRequest when no request was open,
// since its Open refused the request, or when the request could not be
// sent); kOk before any Send. The tool's routines never look; a caller
// that reports failures, such as the command line or the window's note,
// does.
HttpTransferOutcome last_send_outcome();

// For a last Send that ended kFailed, its cause (HttpFailureCause in
// platform/http/transfer.h); kNone otherwise.
HttpFailureCause last_send_failure_cause();

// Registers make_http_request under kHttpRequestProgId, replacing whatever
// was registered there. Start-up calls it; so do tests that replaced it.
void register_http_request_class();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_REQUEST_H_

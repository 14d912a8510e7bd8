// The tool's general-purpose web access: one HTTP request through the
// platform's HTTP request object, with a header block completed by default
// lines, cookies, a proxy with credentials, a time-out and redirect control.
#ifndef ZELVORA_WEB_WEB_REQUEST_H_
#define ZELVORA_WEB_WEB_REQUEST_H_

#include <optional>

#include "platform/automation/automation.h"
#include "platform/http/fetch_ending.h"
#include "values/value_types.h"

namespace zelvora {

// The sixteen optional inputs of web_request, in their fixed order, and
// behind them one of the tool's own. A pure input is supplied when its
// optional holds a value; an input that the call writes back is supplied by
// pointing at the caller's variable (nullptr: left out). A left-out input
// counts as its type's empty value except where noted.
struct WebRequestOptions {
  std::optional<Integer> method;  // 0..7: GET POST HEAD PUT OPTIONS DELETE
                                  // TRACE CONNECT; anything else is GET
  std::optional<Text> body_text;  // sent when body_bytes is empty
  // Sent as the Cookie header when supplied (even empty); after a merge it
  // holds the merged cookies.
  Text* request_cookies = nullptr;
  Text* returned_cookies = nullptr;  // out: the cookies the server set
  // In and out: lines "Name: value" joined by CR LF; on return the block
  // completed with the default lines.
  Text* request_headers = nullptr;
  Text* response_headers = nullptr;  // out: the response's header lines
  Integer* status = nullptr;         // out: the status code, 0 for none
  std::optional<Boolean> no_redirects;
  std::optional<Bytes> body_bytes;  // sent as it is when not empty
  std::optional<Text> proxy_address;
  std::optional<Integer> timeout_seconds;  // -1: the object's own; 1 or
                                           // more: seconds; else 15
  std::optional<Text> proxy_user;
  std::optional<Text> proxy_password;
  std::optional<Integer> proxy_auth_mode;          // left out: 1 (Basic)
  std::optional<AutomationObject> request_object;  // used instead of a new one
  std::optional<Boolean> cookie_merge;             // left out: true
  // The tool's own: milliseconds the whole fetch may take, whatever
  // arrives meanwhile (kFetchTooLong); left out, 0 or less: no such limit,
  // and the request object is not asked for one.
  std::optional<Integer> fetch_time_limit_ms;
};

// Makes one request to `url` (handed to the request object unchanged) and
// returns the response body. Every failure shows only as empty results.
// When no request object can be created it returns empty Bytes and touches
// none of the caller's variables; otherwise it writes the completed header
// block, the response headers, the status and the returned cookies, and
// after a merge (cookie_merge true and request_cookies supplied) the merged
// cookies into both request_cookies and returned_cookies.
Bytes web_request(const Text& url, const WebRequestOptions& options = {});

// The same request, which also hands its caller how the fetch ended, as
// the request object's Send reported it (send_ending,
// platform/http/request.h): {kFailed, kOther} when no request object could
// be created.
Bytes web_request(const Text& url, const WebRequestOptions& options,
                  FetchEnding& ending);

}  // namespace zelvora

#endif  // ZELVORA_WEB_WEB_REQUEST_H_

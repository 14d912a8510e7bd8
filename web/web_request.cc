/*
 * Makes one HTTP request through an automation request object, either created by class name or
 * supplied by the caller, and returns the response body. web_request sets up the object in a fixed
 * order: time-outs, proxy and credentials, Open, options, a Cookie header and then the completed
 * header block. It then calls Send and reads the body, header text and status whatever Send
 * reported. The helpers each do one step: complete_header_block appends the default lines the
 * caller's block lacks, send_header_block turns the block into SetRequestHeader calls, and
 * collect_cookies builds the returned cookie list from Set-Cookie lines. CoInitialize is paired
 * with CoUninitialize on both return paths.
 */
#include "web/web_request.h"

#include "platform/http/request.h"
#include "platform/automation/object_services.h"
#include "values/bytes.h"
#include "values/numbers.h"
#include "values/text.h"
#include "values/text_list.h"
#include "web/base64.h"
#include "web/cookie_merge.h"
#include "web/header_helpers.h"

namespace zelvora {
namespace {

// Indexed by options.method, so this order is the numbering callers use; web_request keeps the
// index within 0..7 before reading it.
constexpr const char* kMethodNames[] = {
    "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
// The index of "POST" above; only that method gets the form Content-Type default.
constexpr Integer kPost = 1;
// Used for all four SetTimeouts values when timeout_seconds is left out, zero, or negative other
// than -1.
constexpr Integer kDefaultTimeoutMs = 15000;
constexpr Integer kNamedProxy = 2;
const Text kCrLf = "\r\n";

// A plain substring test, not a match on line names: the tests show it respects case, and that
// "Referer:" is found inside "X-Referer:".
bool contains(const Text& block, const Text& sought) {
  return find_text(block, sought, 1, false) != -1;
}

// Appends `line` behind CR LF unless `name` occurs in the block.
void add_default_line(Text& block, const Text& name, const Text& line) {
  if (!contains(block, name)) block = concat_text({block, kCrLf, line});
}

// Defaults go after the caller's lines in the order Accept, Referer, Accept-Language, User-Agent,
// plus the form Content-Type for POST; each one is skipped when its name already occurs anywhere
// in the block.
void complete_header_block(Text& block, const Text& url, Integer method) {
  // An empty block gets Accept with no leading CR LF, so a completed block never starts with an
  // empty line.
  if (block.empty()) {
    block = "Accept: */*";
  } else {
    add_default_line(block, "Accept:", "Accept: */*");
  }
  add_default_line(block, "Referer:", concat_text({"Referer: ", url}));
  add_default_line(block, "Accept-Language:", "Accept-Language: zh-cn");
  add_default_line(
      block, "User-Agent:",
      "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  if (method == kPost) {
    // Only the exact lower-case spelling is rewritten, so a caller's "content-type" line is found
    // by the check below and not doubled; "Content-type" stays as written and gets the default as
    // well.
    block = replace_text(block, "content-type", "Content-Type", 1, -1, true);
    add_default_line(block, "Content-Type:",
                     "Content-Type: application/x-www-form-urlencoded");
  }
}

void send_header_line(AutomationObject& request, const Text& line) {
  request.call("SetRequestHeader", {header_name(line), header_value(line)});
}

// A block without CR LF goes over as one header, even when it holds several names. Empty lines are
// skipped, but a line without a colon is still sent, with an empty name and value.
void send_header_block(AutomationObject& request, const Text& block) {
  if (!contains(block, kCrLf)) {
    send_header_line(request, block);
    return;
  }
  const TextList lines = split_text(block, kCrLf);
  const Integer count = list_count(lines);
  for (Integer i = 0; i < count; ++i) {
    if (!lines[i].empty()) send_header_line(request, lines[i]);
  }
}

// Does nothing without an address. With one, SetProxy is called, and a Basic Proxy-Authorization
// header follows only when a user is given and proxy_auth_mode is 1 or left out. A missing
// password still yields "user:" before encoding.
void set_proxy(AutomationObject& request, const WebRequestOptions& options) {
  const Text address = options.proxy_address.value_or(Text());
  if (compare_text(address, "") == 0) return;
  request.call("SetProxy", {kNamedProxy, address});
  const Text user = options.proxy_user.value_or(Text());
  if (compare_text(user, "") == 0) return;
  if (options.proxy_auth_mode.value_or(1) != 1) return;
  const Text credentials =
      concat_text({user, ":", options.proxy_password.value_or(Text())});
  request.call("SetRequestHeader",
               {"Proxy-Authorization",
                concat_text({"Basic ", base64_encode(to_bytes(credentials))})});
}

// -1 keeps the object's own time-outs. A value of 1 or more is seconds, so 30 gives 30000 ms.
// Zero, other negatives and a left-out value give 15000.
void set_timeouts(AutomationObject& request, std::optional<Integer> seconds) {
  const Integer value = seconds.value_or(0);
  if (value == -1) return;
  const Integer ms =
      value >= 1 ? truncate_real(Real(value) * 1000.0) : kDefaultTimeoutMs;
  request.call("SetTimeouts", {ms, ms, ms, ms});
}

// The entries of the response's Set-Cookie lines joined by "; ".
Text collect_cookies(const Text& response_headers) {
  Text cookies;
  for (const Text& line : split_text(response_headers, kCrLf)) {
    // A line counts only when its text before the first ": " is exactly "Set-Cookie". The tests
    // show that "set-cookie: c=3" and "Set-Cookie:d=4" are passed over.
    if (compare_text(text_before(line, ": "), "Set-Cookie") != 0) continue;
    // Keeps the first name=value, so "Set-Cookie: a=1; path=/" gives "a=1"; a line without ";"
    // loses only its prefix.
    const Text entry =
        contains(line, ";")
            ? text_between(line, "Set-Cookie:", ";")
            : replace_text(line, "Set-Cookie:", Text(), 1, -1, false);
    cookies = concat_text({cookies, trim_spaces(entry), "; "});
  }
  // Drops the "; " after the last entry; with no entries the tests expect an empty result.
  return text_left(cookies, text_length(cookies) - 2);
}

}  // namespace

// For callers who only want the body; the ending is discarded.
Bytes web_request(const Text& url, const WebRequestOptions& options) {
  FetchEnding ending;
  return web_request(url, options, ending);
}

Bytes web_request(const Text& url, const WebRequestOptions& options,
                  FetchEnding& ending) {
  const bool cookie_merge = options.cookie_merge.value_or(true);
  CoInitialize();
  Integer method = options.method.value_or(0);
  // Out-of-range methods fall back to GET rather than reading past kMethodNames.
  if (method < 0 || method > 7) method = 0;

  AutomationObject request;
  // The caller's object is copied into the local holder, and clearing that holder at the end
  // leaves the caller's own holder usable for later calls.
  if (options.request_object) {
    request = *options.request_object;
  } else if (!request.create(kHttpRequestProgId)) {
    CoUninitialize();
    ending = {HttpTransferOutcome::kFailed, HttpFailureCause::kOther};
    return Bytes();
  }

  set_timeouts(request, options.timeout_seconds);
  set_proxy(request, options);
  request.call("Open", {kMethodNames[method], url, false});
  if (options.no_redirects.value_or(false)) {
    request.put("Option", {kOptionFollowRedirects, Integer{0}});
  }
  request.put("Option",
              {kOptionIgnoredCertificateErrors, kIgnoreAllCertificateErrors});
  if (options.fetch_time_limit_ms.value_or(0) > 0) {
    request.put("Option",
                {kOptionFetchTimeLimit, *options.fetch_time_limit_ms});
  }

  // The block is completed on a local copy and written back before sending, so the caller sees the
  // defaults even when the request then fails.
  Text headers = options.request_headers ? *options.request_headers : Text();
  complete_header_block(headers, url, method);
  if (options.request_headers) *options.request_headers = headers;
  // A supplied cookie string, even an empty one, is sent as a Cookie header ahead of the block's
  // lines.
  if (options.request_cookies) {
    request.call("SetRequestHeader", {"Cookie", *options.request_cookies});
  }
  send_header_block(request, headers);

  // Non-empty bytes win over body_text for every method; otherwise the text is sent, empty if left
  // out.
  const Bytes body_bytes = options.body_bytes.value_or(Bytes());
  const AutomationStatus sent =
      bytes_length(body_bytes) > 0
          ? request.call("Send", {AutomationValue(body_bytes)})
          : request.call("Send", {options.body_text.value_or(Text())});
  // The reads below run whatever Send reported; the tests show that a failed send yields empty
  // headers, status 0 and no body.
  ending = send_ending(sent);

  // The body shares the request object's buffer. It stays an automation
  // value until the object is released below: then nothing else holds the
  // buffer and to_bytes moves it out instead of copying megabytes.
  AutomationValue body = request.get_value("ResponseBody");
  const Text response_headers = request.get_text("GetAllResponseHeaders");
  const Integer status = truncate_real(request.get_real("Status"));
  Text returned_cookies = collect_cookies(response_headers);
  // merge_cookies is handed the caller's variable, and the tests expect that variable to end up
  // holding the merged list, like returned_cookies.
  if (cookie_merge && options.request_cookies) {
    returned_cookies =
        merge_cookies(*options.request_cookies, returned_cookies);
  }
  if (options.response_headers) *options.response_headers = response_headers;
  if (options.status) *options.status = status;
  if (options.returned_cookies) *options.returned_cookies = returned_cookies;

  request.clear();
  CoUninitialize();
  return std::move(body).to_bytes();
}

}  // namespace zelvora

/*
 * Implements the HTTP request object that the automation layer exposes, and the mapping between a
 * transfer's ending and the status a Send call returns. invoke_member routes each member id, by
 * kind, to a handler. The setters fill object-wide settings and a header list. Open turns the
 * pending headers, method and GBK address into open_request_, and Send moves that request out,
 * copies the settings into it and runs perform_http_transfer. A successful Send leaves its
 * response in response_ and response_body_ until the next Open clears them.
 */
#include "platform/http/request.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/http/syntax.h"
#include "platform/http/transfer.h"
#include "platform/http/url.h"

namespace zelvora {
namespace {

using Args = std::span<const AutomationValue>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Send's own statuses: class_status(outcome * kCauses + cause).
constexpr std::int32_t kCauses = 16;
// Every cause must stay below kCauses, or two endings would share a code. For example, outcome 2
// with cause 3 packs to 35, and decoding gives 35 / 16 = 2 and 35 % 16 = 3.
static_assert(static_cast<std::int32_t>(HttpFailureCause::kOther) < kCauses);

// SetProxy settings.
constexpr std::int32_t kProxyDefault = 0;
constexpr std::int32_t kProxyDirect = 1;
constexpr std::int32_t kProxyNamed = 2;

// The GBK bytes of a text argument; empty when the argument is no text or
// holds a zero character, which GBK text cannot carry.
std::optional<std::string> gbk_argument(const AutomationValue& value) {
  bool ok = false;
  const std::u16string text = value.to_string(&ok);
  if (!ok || text.find(u'\0') != std::u16string::npos) return std::nullopt;
  return utf16_to_gbk(text);
}

// An argument that must be plain ASCII, such as a method name.
std::optional<std::string> ascii_argument(const AutomationValue& value) {
  bool ok = false;
  const std::u16string text = value.to_string(&ok);
  if (!ok) return std::nullopt;
  std::string ascii;
  for (char16_t unit : text) {
    // Refuses zero and any unit of 0x80 or above, so each UTF-16 unit becomes exactly one byte.
    if (unit == 0 || unit >= 0x80) return std::nullopt;
    ascii.push_back(static_cast<char>(unit));
  }
  return ascii;
}

std::optional<std::int32_t> integer_argument(const AutomationValue& value) {
  bool ok = false;
  const std::int32_t number = value.to_integer(&ok);
  if (!ok) return std::nullopt;
  return number;
}

class HttpRequestObject : public AutomationDispatch {
 public:
  // Listed in the same order as the names in members(), so an id is the position of its name
  // there; keep the two in step.
  enum Member {
    kSetTimeouts,
    kSetProxy,
    kSetRequestHeader,
    kOpen,
    kOption,
    kSend,
    kResponseBody,
    kGetAllResponseHeaders,
    kStatus,
  };
  const MemberTable* members() const override {
    static const MemberTable table{
        "SetTimeouts",  "SetProxy",
        "SetRequestHeader", "Open",
        "Option",       "Send",
        "ResponseBody", "GetAllResponseHeaders",
        "Status"};
    return &table;
  }

  AutomationStatus invoke_member(int id, MemberKind kind, Args args,
                                 AutomationValue& result) override;

 private:
  AutomationStatus set_timeouts(Args args, AutomationValue& result);
  AutomationStatus set_proxy(Args args, AutomationValue& result);
  AutomationStatus set_request_header(Args args, AutomationValue& result);
  AutomationStatus open(Args args, AutomationValue& result);
  AutomationStatus get_option(Args args, AutomationValue& result);
  AutomationStatus put_option(Args args, AutomationValue& result);
  AutomationStatus send(Args args, AutomationValue& result);
  AutomationStatus response_body(Args args, AutomationValue& result);
  AutomationStatus all_response_headers(Args args, AutomationValue& result);
  AutomationStatus status(Args args, AutomationValue& result);

  // Object-wide settings, applied to every request when it is sent.
  HttpTimeouts timeouts_;
  ProxyMode proxy_mode_ = ProxyMode::kEnvironment;
  std::string proxy_;
  std::string proxy_bypass_;
  std::int32_t ignored_certificate_errors_ = 0;
  bool follow_redirects_ = true;

  // Headers set while no request is open, waiting for the next Open.
  Headers pending_headers_;
  // The request between Open and Send.
  std::optional<HttpTransferRequest> open_request_;
  std::string url_;
  // The response of the last Send that succeeded since the last Open. Its
  // body is kept apart, in the form ResponseBody hands out: a shared buffer,
  // so that reading it copies nothing.
  HttpTransferResponse response_;
  AutomationValue::ByteArray response_body_;
};

AutomationStatus HttpRequestObject::invoke_member(int id, MemberKind kind,
                                                  Args args,
                                                  AutomationValue& result) {
  // Cleared first, so a call that fails hands back an empty result.
  result.clear();
  // Option is a property, read and written; Status and ResponseBody are
  // read only; the rest are methods.
  if (id == kOption) {
    if (kind == MemberKind::kPropertyGet) return get_option(args, result);
    if (kind == MemberKind::kPropertyPut) return put_option(args, result);
    return AutomationStatus::kUnknownMember;
  }
  if (id == kResponseBody || id == kStatus) {
    if (kind != MemberKind::kPropertyGet) {
      return AutomationStatus::kUnknownMember;
    }
    return id == kStatus ? status(args, result) : response_body(args, result);
  }
  if (kind != MemberKind::kMethod) return AutomationStatus::kUnknownMember;
  switch (id) {
    case kSetTimeouts:
      return set_timeouts(args, result);
    case kSetProxy:
      return set_proxy(args, result);
    case kSetRequestHeader:
      return set_request_header(args, result);
    case kOpen:
      return open(args, result);
    case kSend:
      return send(args, result);
    case kGetAllResponseHeaders:
      return all_response_headers(args, result);
    default:
      return AutomationStatus::kUnknownMember;
  }
}

AutomationStatus HttpRequestObject::set_timeouts(Args args, AutomationValue&) {
  if (args.size() != 4) return AutomationStatus::kBadArguments;
  int limits[4];
  // All four are checked before any field changes, so a refused call leaves the timeouts as they
  // were; {1000, 1000, -2, 1000} changes nothing.
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<std::int32_t> ms = integer_argument(args[i]);
    if (!ms || *ms < -1) return AutomationStatus::kBadArguments;
    limits[i] = std::max(*ms, 0);  // -1 and 0 both mean no limit
  }
  // fetch_ms, set only through Option 100, is left alone here.
  timeouts_.resolve_ms = limits[0];
  timeouts_.connect_ms = limits[1];
  timeouts_.send_ms = limits[2];
  timeouts_.receive_ms = limits[3];
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::set_proxy(Args args, AutomationValue&) {
  if (args.empty() || args.size() > 3) return AutomationStatus::kBadArguments;
  const std::optional<std::int32_t> setting = integer_argument(args[0]);
  if (!setting) return AutomationStatus::kBadArguments;
  // Settings 0 and 1 ignore any further arguments and keep proxy_ and proxy_bypass_ as they were.
  switch (*setting) {
    case kProxyDefault:
      proxy_mode_ = ProxyMode::kEnvironment;
      return AutomationStatus::kOk;
    case kProxyDirect:
      proxy_mode_ = ProxyMode::kDirect;
      return AutomationStatus::kOk;
    case kProxyNamed:
      break;
    default:
      return AutomationStatus::kBadArguments;
  }
  if (args.size() < 2) return AutomationStatus::kBadArguments;
  const std::optional<std::string> server = ascii_argument(args[1]);
  // A missing or empty third argument means no bypass list, held as an empty string.
  std::optional<std::string> bypass = std::string();
  if (args.size() == 3 && !args[2].is_empty()) bypass = ascii_argument(args[2]);
  // Nothing changes unless both server and bypass pass, so a refused call keeps the previous proxy
  // settings; SetProxy(2, "") is refused for its empty server.
  if (!server || server->empty() || !is_header_value(*server) || !bypass ||
      !is_header_value(*bypass)) {
    return AutomationStatus::kBadArguments;
  }
  proxy_mode_ = ProxyMode::kNamed;
  proxy_ = *server;
  proxy_bypass_ = *bypass;
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::set_request_header(Args args,
                                                       AutomationValue&) {
  if (args.size() != 2) return AutomationStatus::kBadArguments;
  const std::optional<std::string> name = gbk_argument(args[0]);
  const std::optional<std::string> value = gbk_argument(args[1]);
  if (!name || !value || !is_http_token(*name) || !is_header_value(*value)) {
    return AutomationStatus::kBadArguments;
  }
  Headers& headers =
      open_request_ ? open_request_->headers : pending_headers_;
  // A name that matches an earlier one under same_header_name replaces its value in place. So
  // Accept followed by accept leaves one header, at Accept's position, with the second value.
  const auto same = std::find_if(
      headers.begin(), headers.end(),
      [&](const auto& header) { return same_header_name(header.first, *name); });
  if (same != headers.end()) {
    same->second = *value;
  } else {
    headers.emplace_back(*name, *value);
  }
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::open(Args args, AutomationValue&) {
  // Whatever comes of it, an Open ends the previous request and response.
  open_request_.reset();
  response_ = HttpTransferResponse();
  response_body_ = AutomationValue::ByteArray();
  url_.clear();
  // A wrong argument count gives kBadArguments; the refusals below give kFailed.
  if (args.size() < 2 || args.size() > 3) {
    return AutomationStatus::kBadArguments;
  }
  bool asynchronous = false;
  if (args.size() == 3 && !args[2].is_empty()) {
    bool ok = false;
    asynchronous = args[2].to_boolean(&ok);
    if (!ok) return AutomationStatus::kBadArguments;
  }
  if (asynchronous) return AutomationStatus::kFailed;  // not supported
  const std::optional<std::string> method = ascii_argument(args[0]);
  bool ok = false;
  const std::u16string address = args[1].to_string(&ok);
  if (!method || !is_http_token(*method) || !ok) {
    return AutomationStatus::kFailed;
  }
  // request_url decides whether the address is usable. A refused address ends the call before
  // pending_headers_ is touched, so those headers wait for Send or the next Open.
  std::optional<std::string> url = request_url(address);
  if (!url) return AutomationStatus::kFailed;

  HttpTransferRequest request;
  request.method = *method;
  request.url = *url;
  request.headers = std::move(pending_headers_);
  // A moved-from vector is valid but unspecified, so it is cleared to start the next request's
  // headers empty.
  pending_headers_.clear();
  open_request_ = std::move(request);
  // Kept as the same GBK bytes the request carries; Option 1 converts it back to UTF-16.
  url_ = std::move(*url);
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::get_option(Args args,
                                               AutomationValue& result) {
  if (args.size() != 1) return AutomationStatus::kBadArguments;
  const std::optional<std::int32_t> index = integer_argument(args[0]);
  if (!index) return AutomationStatus::kBadArguments;
  switch (*index) {
    case kOptionUrl:
      result = AutomationValue(gbk_to_utf16(url_));
      return AutomationStatus::kOk;
    case kOptionIgnoredCertificateErrors:
      result = AutomationValue(ignored_certificate_errors_);
      return AutomationStatus::kOk;
    case kOptionFollowRedirects:
      result = AutomationValue(follow_redirects_);
      return AutomationStatus::kOk;
    case kOptionFetchTimeLimit:
      result = AutomationValue(std::int32_t{timeouts_.fetch_ms});
      return AutomationStatus::kOk;
    default:
      return AutomationStatus::kBadArguments;
  }
}

AutomationStatus HttpRequestObject::put_option(Args args, AutomationValue&) {
  if (args.size() != 2) return AutomationStatus::kBadArguments;
  const std::optional<std::int32_t> index = integer_argument(args[0]);
  if (!index) return AutomationStatus::kBadArguments;
  if (*index == kOptionIgnoredCertificateErrors) {
    const std::optional<std::int32_t> flags = integer_argument(args[1]);
    // Only the four known bits may be set: 0x3300 passes, while 0x0001 is refused.
    if (!flags || (*flags & ~kIgnoreAllCertificateErrors) != 0) {
      return AutomationStatus::kBadArguments;
    }
    ignored_certificate_errors_ = *flags;
    return AutomationStatus::kOk;
  }
  if (*index == kOptionFollowRedirects) {
    bool ok = false;
    const bool follow = args[1].to_boolean(&ok);
    if (!ok) return AutomationStatus::kBadArguments;
    follow_redirects_ = follow;
    return AutomationStatus::kOk;
  }
  if (*index == kOptionFetchTimeLimit) {
    const std::optional<std::int32_t> ms = integer_argument(args[1]);
    if (!ms || *ms < -1) return AutomationStatus::kBadArguments;
    timeouts_.fetch_ms = std::max(*ms, 0);  // -1 and 0 both mean no limit
    return AutomationStatus::kOk;
  }
  // Option 1, which is read only, and every unknown index end here.
  return AutomationStatus::kBadArguments;
}

AutomationStatus HttpRequestObject::send(Args args, AutomationValue&) {
  if (args.size() > 1) return AutomationStatus::kBadArguments;
  if (!open_request_) {
    // Headers set since the last request were meant for one that never
    // opened (its Open failed or never came). Keeping them would send them,
    // a Cookie among them, with whatever the next Open starts.
    pending_headers_.clear();
    return send_status({HttpTransferOutcome::kBadRequest});
  }
  std::vector<std::uint8_t> body;
  if (args.size() == 1 && !args[0].is_empty()) {
    // An object reference is refused outright rather than converted.
    if (std::holds_alternative<AutomationValue::ObjectRef>(
            args[0].variant())) {
      return AutomationStatus::kBadArguments;
    }
    bool ok = false;
    // A byte array as it is, anything else as the GBK bytes of its text.
    body = args[0].to_bytes(&ok);
    if (!ok) return AutomationStatus::kBadArguments;
  }
  // Moving the request out consumes the Open, so a second Send without another Open ends
  // kBadRequest.
  HttpTransferRequest request = std::move(*open_request_);
  open_request_.reset();
  request.body = std::move(body);
  // Settings are copied when Send runs, so changes made between Open and Send still apply.
  request.timeouts = timeouts_;
  request.follow_redirects = follow_redirects_;
  // Any of the three chain flags turns the chain check off, and only kIgnoreInvalidName turns the
  // name check off. With 0x0100 alone, verify_peer is false and verify_host stays true.
  request.verify_peer = (ignored_certificate_errors_ &
                         (kIgnoreUnknownAuthority | kIgnoreWrongUsage |
                          kIgnoreInvalidDate)) == 0;
  request.verify_host = (ignored_certificate_errors_ & kIgnoreInvalidName) == 0;
  request.proxy_mode = proxy_mode_;
  request.proxy = proxy_;
  request.proxy_bypass = proxy_bypass_;

  HttpTransferResult result = perform_http_transfer(request);
  // A failed transfer leaves response_ and response_body_ as Open reset them, so Status reads 0.
  if (result.ending.outcome == HttpTransferOutcome::kOk) {
    // The body is moved out before the response, so response_ keeps no second copy and
    // ResponseBody hands out the shared buffer.
    response_body_ = std::move(result.response.body);
    response_ = std::move(result.response);
  }
  return send_status(result.ending);
}

AutomationStatus HttpRequestObject::response_body(Args args,
                                                  AutomationValue& result) {
  if (!args.empty()) return AutomationStatus::kBadArguments;
  result = AutomationValue(response_body_);
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::all_response_headers(
    Args args, AutomationValue& result) {
  if (!args.empty()) return AutomationStatus::kBadArguments;
  std::string joined;
  for (const std::string& line : response_.header_lines) {
    // The separator goes only between lines, so there is no CR LF after the last one, and the
    // result is empty when there is no response.
    if (!joined.empty()) joined += "\r\n";
    joined += line;
  }
  result = AutomationValue(gbk_to_utf16(joined));
  return AutomationStatus::kOk;
}

AutomationStatus HttpRequestObject::status(Args args,
                                           AutomationValue& result) {
  if (!args.empty()) return AutomationStatus::kBadArguments;
  result = AutomationValue(std::int32_t{response_.status});
  return AutomationStatus::kOk;
}

}  // namespace

// Each call makes a new object with default settings and no request open.
std::shared_ptr<AutomationDispatch> make_http_request() {
  return std::make_shared<HttpRequestObject>();
}

AutomationStatus send_status(const FetchEnding& ending) {
  if (ending.outcome == HttpTransferOutcome::kOk) return AutomationStatus::kOk;
  // Outcome and cause pack as outcome * kCauses + cause, so every pair gets a code of its own.
  return class_status(static_cast<std::int32_t>(ending.outcome) * kCauses +
                      static_cast<std::int32_t>(ending.cause));
}

FetchEnding send_ending(AutomationStatus status) {
  if (status == AutomationStatus::kOk) return {};
  const std::int32_t code = class_status_code(status);
  constexpr std::int32_t kLastOutcome =
      static_cast<std::int32_t>(HttpTransferOutcome::kCancelled);
  // Codes below kCauses would decode as outcome 0 and are refused, as are outcomes past kCancelled
  // and causes past kOther. So class_status(7) and class_status(100000) both fall through to
  // kBadRequest.
  if (code >= kCauses && code / kCauses <= kLastOutcome &&
      code % kCauses <= static_cast<std::int32_t>(HttpFailureCause::kOther)) {
    const FetchEnding ending{static_cast<HttpTransferOutcome>(code / kCauses),
                             static_cast<HttpFailureCause>(code % kCauses)};
    // The round trip keeps only statuses that send_status would produce for the decoded ending, so
    // any other status reads as a request that was never sent.
    if (send_status(ending) == status) return ending;
  }
  return {HttpTransferOutcome::kBadRequest};
}

void register_http_request_class() {
  register_automation_class(kHttpRequestProgId, make_http_request);
}

}  // namespace zelvora

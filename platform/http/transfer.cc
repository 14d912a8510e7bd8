#include "platform/http/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/huge_pages.h"
#include "platform/http/multi_run.h"
#include "platform/http/syntax.h"
#include "platform/http/transfer_ending.h"

namespace zelvora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
// curl's receive buffer; larger than its default so that a big body
// arrives in fewer, larger pieces.
constexpr long kReceiveBufferBytes = 256 * 1024;
// curl reads a connect time-out of 0 as its own default, so "no limit" is
// the largest value it keeps (about 24 days).
constexpr long kNoConnectLimitMs = std::numeric_limits<int>::max();

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool has_header(const HttpTransferRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const auto& h) { return same_header_name(h.first, name); });
}

std::string_view trim_whitespace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool append_line(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// What the callbacks of one transfer see and fill while it runs.
class TransferState {
 public:
  TransferState(CURL* easy, const HttpTransferRequest& request)
      : easy_(easy),
        timeouts_(request.timeouts),
        max_body_bytes_(request.max_body_bytes),
        start_(Clock::now()),
        last_activity_(start_) {}

  // One header line from curl, status lines of every response included.
  void on_header_line(std::string_view line) {
    mark_activity();
    const std::size_t line_bytes = line.size();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {  // a new response: forget the last one
      response_.header_lines.clear();
      response_.body.clear();
      header_section_done_ = false;
      answer_status_ = status_of(line);
      answer_location_.reset();
      checks_.ended_at_redirect = false;
      checks_.redirect_leaves_http = false;
      checks_.open_header_bytes = line_bytes;
    } else if (header_section_done_) {
      // A trailer behind a chunked body, or the blank line after the
      // trailers: not part of the header section.
    } else if (line.empty()) {
      header_section_done_ = true;
      end_of_header_section();
    } else if (line.front() == ' ' || line.front() == '\t') {
      checks_.open_header_bytes += line_bytes;
      if (!response_.header_lines.empty()) {  // obsolete line folding
        response_.header_lines.back() += ' ';
        response_.header_lines.back() += trim_whitespace(line);
      }
    } else if (const auto colon = line.find(':');
               colon != std::string_view::npos) {
      checks_.open_header_bytes += line_bytes;
      if (same_header_name(trim_whitespace(line.substr(0, colon)),
                           "Location")) {
        answer_location_ = std::string(trim_whitespace(line.substr(colon + 1)));
      }
      std::string normalised(trim_whitespace(line.substr(0, colon)));
      normalised += ": ";
      normalised += trim_whitespace(line.substr(colon + 1));
      response_.header_lines.push_back(std::move(normalised));
    }
  }

  // Body bytes; false stops the transfer when the body grows too large.
  bool on_body(const char* data, size_t size) {
    mark_activity();
    if (size > max_body_bytes_ - response_.body.size()) {
      checks_.body_too_large = true;
      return false;
    }
    if (response_.body.empty()) reserve_announced_length();
    response_.body.insert(response_.body.end(), data, data + size);
    return true;
  }

  // Bytes arrived on a socket of the transfer. curl hands over the status
  // line and each header line only once it is whole, so a line that
  // arrives a byte at a time shows nowhere else until its end.
  void on_bytes_arrived() { mark_activity(); }

  // Called by curl at least about once a second; false ends the transfer
  // because a time limit passed.
  bool on_progress(curl_off_t download_now, curl_off_t upload_total,
                   curl_off_t upload_now) {
    const Clock::time_point now = Clock::now();
    if (download_now != download_seen_ || upload_now != upload_seen_) {
      download_seen_ = download_now;
      upload_seen_ = upload_now;
      last_activity_ = now;
    }
    upload_total_ = upload_total;
    return within_limits(now);
  }

  // False once a time limit passed: then the transfer is to end. The wait
  // loop asks between waits, since curl calls on_progress only while it
  // works on the transfer.
  bool within_limits(Clock::time_point now) {
    if (checks_.timed_out || checks_.fetch_too_long) return false;
    if (timeouts_.fetch_ms > 0 &&
        now - start_ >= std::chrono::milliseconds(timeouts_.fetch_ms)) {
      checks_.fetch_too_long = true;
      return false;
    }
    curl_off_t pretransfer_us = 0;
    curl_easy_getinfo(easy_, CURLINFO_PRETRANSFER_TIME_T, &pretransfer_us);
    if (pretransfer_us == 0) return within_resolve_limit(now);
    if (!connected_) {
      connected_ = true;
      last_activity_ = std::max(
          last_activity_, start_ + std::chrono::microseconds(pretransfer_us));
    }
    const bool sending = upload_total_ > 0 && upload_seen_ < upload_total_;
    const int limit_ms = sending ? timeouts_.send_ms : timeouts_.receive_ms;
    if (limit_ms > 0 && now - last_activity_ >= std::chrono::milliseconds(
                                                    limit_ms)) {
      checks_.timed_out = true;
      return false;
    }
    return true;
  }

  // What the checks saw; the caller adds whether the wait was called off.
  const TransferChecks& checks() const { return checks_; }
  HttpTransferResponse take_response() { return std::move(response_); }

 private:
  void mark_activity() { last_activity_ = Clock::now(); }

  // The status code of a status line "HTTP/1.1 302 Found"; 0 when it has
  // none.
  static int status_of(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (char digit : line.substr(space + 1, 3)) {
      if (digit < '0' || digit > '9') return 0;
      status = status * 10 + (digit - '0');
    }
    return status;
  }

  // An answer's header section has arrived whole; a 1xx answer is only a
  // forerunner of the answer.
  void end_of_header_section() {
    checks_.open_header_bytes = 0;
    if (answer_status_ >= 100 && answer_status_ <= 199) return;
    ++checks_.whole_answers;
    if (answer_status_ >= 300 && answer_status_ <= 399 && answer_location_) {
      checks_.ended_at_redirect = true;
      checks_.redirect_leaves_http = leaves_http(*answer_location_);
    }
  }

  // True when `location` begins with a scheme (RFC 3986: a letter, then
  // letters, digits, "+", "-" or ".", then ":") other than http and https.
  // A relative reference keeps the scheme of the request.
  static bool leaves_http(std::string_view location) {
    const auto colon = location.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto is_letter = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!is_letter(location.front())) return false;
    std::string scheme;  // in lower case
    for (char c : location.substr(0, colon)) {
      if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' &&
          c != '.') {
        return false;
      }
      scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    return scheme != "http" && scheme != "https";
  }

  // Makes room once for the body the server announced, so that a large
  // body is not copied again and again as it grows. An announcement beyond
  // the body limit reserves nothing: such a body fails anyway.
  void reserve_announced_length() {
    curl_off_t announced = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 &&
        static_cast<std::uint64_t>(announced) <= max_body_bytes_) {
      reserve_for_huge_pages(response_.body, static_cast<size_t>(announced));
    }
  }

  bool within_resolve_limit(Clock::time_point now) {
    if (timeouts_.resolve_ms <= 0) return true;
    curl_off_t lookup_us = 0;
    curl_easy_getinfo(easy_, CURLINFO_NAMELOOKUP_TIME_T, &lookup_us);
    if (lookup_us == 0 &&
        now - start_ >= std::chrono::milliseconds(timeouts_.resolve_ms)) {
      checks_.timed_out = true;
      return false;
    }
    return true;
  }

  CURL* easy_;
  HttpTimeouts timeouts_;
  size_t max_body_bytes_;
  Clock::time_point start_;
  Clock::time_point last_activity_;
  curl_off_t download_seen_ = 0;
  curl_off_t upload_seen_ = 0;
  curl_off_t upload_total_ = 0;
  bool connected_ = false;
  bool header_section_done_ = false;
  int answer_status_ = 0;
  std::optional<std::string> answer_location_;
  TransferChecks checks_;
  HttpTransferResponse response_;
};

size_t header_callback(char* data, size_t size, size_t count, void* user) {
  static_cast<TransferState*>(user)->on_header_line(
      std::string_view(data, size * count));
  return size * count;
}

size_t write_callback(char* data, size_t size, size_t count, void* user) {
  const size_t bytes = size * count;
  return static_cast<TransferState*>(user)->on_body(data, bytes) ? bytes : 0;
}

int progress_callback(void* user, curl_off_t, curl_off_t download_now,
                      curl_off_t upload_total, curl_off_t upload_now) {
  return static_cast<TransferState*>(user)->on_progress(
             download_now, upload_total, upload_now)
             ? 0
             : 1;
}

// The header lists for the server and for a proxy. curl adds "Accept",
// "Expect" and, with a body, "Content-Type" of its own unless told not to;
// a name followed by a bare colon tells it not to.
bool build_header_lists(const HttpTransferRequest& request,
                        HeaderList& server, HeaderList& proxy) {
  for (const auto& [name, value] : request.headers) {
    if (same_header_name(name, "Content-Length") ||
        same_header_name(name, "Transfer-Encoding")) {
      continue;
    }
    // curl sends "Name;" as a header with an empty value; "Name:" would
    // remove the header instead.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    HeaderList& list =
        same_header_name(name, "Proxy-Authorization") ? proxy : server;
    if (!append_line(list, line)) return false;
  }
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (!has_header(request, name) &&
        !append_line(server, std::string(name) + ":")) {
      return false;
    }
  }
  return true;
}

void set_method(CURL* easy, const HttpTransferRequest& request) {
  const std::string& method = request.method;
  const bool has_body = !request.body.empty();
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    return;
  }
  if (method == "GET" && !has_body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return;
  }
  // POST and PUT always carry a body, an empty one as Content-Length: 0.
  if (method != "POST") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (has_body || method == "POST" || method == "PUT") {
    static const char kNoBytes[] = "";
    const char* data = has_body
                           ? reinterpret_cast<const char*>(request.body.data())
                           : kNoBytes;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
}

long connect_limit_ms(const HttpTimeouts& timeouts) {
  if (timeouts.connect_ms <= 0) return kNoConnectLimitMs;
  const long resolve = std::max(timeouts.resolve_ms, 0);
  return std::min(kNoConnectLimitMs, resolve + long{timeouts.connect_ms});
}

void set_proxy(CURL* easy, const HttpTransferRequest& request) {
  switch (request.proxy_mode) {
    case ProxyMode::kEnvironment:
      break;  // curl reads the environment when no proxy is set
    case ProxyMode::kDirect:
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      break;
    case ProxyMode::kNamed:
      curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
      curl_easy_setopt(easy, CURLOPT_NOPROXY, request.proxy_bypass.c_str());
      break;
  }
}

void configure(CURL* easy, const HttpTransferRequest& request,
               TransferState& state, curl_slist* server_headers,
               curl_slist* proxy_headers) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  // HTTP/1.1 keeps header names as the server wrote them.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION,
                   request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, request.verify_peer ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, request.verify_host ? 2L : 0L);
  set_proxy(easy, request);
  set_method(easy, request);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, server_headers);
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxy_headers);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  // A proxy's answer to CONNECT is no answer of the server's.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   connect_limit_ms(request.timeouts));
  if (request.method != "HEAD") {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.max_body_bytes));
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_callback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_callback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress_callback);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// The size of the request head as the transfer counts it: the request
// line and the header lines; libcurl adds a few lines of its own.
std::size_t request_head_bytes(const HttpTransferRequest& request) {
  std::size_t bytes = request.method.size() + request.url.size() +
                      sizeof " HTTP/1.1\r\n";
  for (const auto& [name, value] : request.headers) {
    bytes += name.size() + value.size() + sizeof ": \r\n";
  }
  return bytes;
}

bool is_sendable(const HttpTransferRequest& request) {
  if (!is_http_token(request.method) || request.url.empty()) return false;
  if (request.url.find_first_of(std::string_view("\r\n \0", 4)) !=
      std::string::npos) {
    return false;
  }
  return std::all_of(request.headers.begin(), request.headers.end(),
                     [](const auto& h) {
                       return is_http_token(h.first) &&
                              is_header_value(h.second);
                     });
}

}  // namespace

HttpTransferResult perform_http_transfer(const HttpTransferRequest& request) {
  HttpTransferResult result;
  if (!is_sendable(request)) {
    result.ending = {HttpTransferOutcome::kBadRequest};
    return result;
  }
  if (request_head_bytes(request) > kMaxRequestHeadBytes) {
    result.ending = {HttpTransferOutcome::kRequestTooLarge};
    return result;
  }
  initialise_curl_once();
  EasyHandle easy(curl_easy_init());
  HeaderList server_headers;
  HeaderList proxy_headers;
  if (!easy || !build_header_lists(request, server_headers, proxy_headers)) {
    return result;
  }
  TransferState state(easy.get(), request);
  configure(easy.get(), request, state, server_headers.get(),
            proxy_headers.get());
  bool cancelled = false;
  const CURLcode code = run_on_multi(
      easy.get(), [&state] { return state.within_limits(Clock::now()); },
      [&state] { state.on_bytes_arrived(); }, cancelled);
  TransferChecks checks = state.checks();
  checks.cancelled = cancelled;
  result.ending = transfer_ending(code, easy.get(), checks);
  if (result.ending.outcome != HttpTransferOutcome::kOk) return result;
  result.response = state.take_response();
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  result.response.status = static_cast<int>(status);
  return result;
}

}  // namespace zelvora

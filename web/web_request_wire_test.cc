// web_request through the real request object against recording servers on
// loopback: what reaches the wire and what comes back from it.
#include "web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object_services.h"
#include "platform/http/request.h"
#include "tests/support/ports.h"
#include "tests/support/recording_server.h"
#include "tests/support/web_request_testing.h"

namespace zelvora {
namespace {

using test_support::RecordedRequest;
using test_support::RecordingServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests against real servers on loopback through the real request object.
class WebRequestWireTest : public ::testing::Test {
 protected:
  // Clears proxy settings from the environment so requests reach the loopback servers directly,
  // then registers the request class so web_request can create it.
  void SetUp() override {
    test_support::neutralise_proxy_environment();
    register_http_request_class();
  }

  // Fails the test unless exactly one request arrived. When none did, it returns an empty record
  // so the later checks fail instead of reading past the end.
  RecordedRequest only_request(const RecordingServer& server) {
    const std::vector<RecordedRequest> got = server.requests();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? RecordedRequest() : got.front();
  }

  // A fresh recording server for each test; url() and authority() give its loopback addresses.
  RecordingServer server_;
};

// Options with the inputs `fill` sets.
template <typename Fill>
WebRequestOptions options_with(Fill fill) {
  WebRequestOptions options;
  fill(options);
  return options;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// On the wire: Host, added by the object, followed by the four defaults in block order.
TEST_F(WebRequestWireTest, DefaultRequestOnTheWire) {
  const Text url = server_.url("/ajax/playlist/2/x/1");
  Integer status = 0;
  const Bytes body = web_request(
      url, options_with([&](WebRequestOptions& o) { o.status = &status; }));
  EXPECT_EQ(text_of(body), "ok");
  EXPECT_EQ(status, 200);
  const RecordedRequest got = only_request(server_);
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.target, "/ajax/playlist/2/x/1");
  EXPECT_THAT(
      got.header_lines(),
      ElementsAre("Host: " + server_.authority(), "Accept: */*",
                  "Referer: " + url, "Accept-Language: zh-cn", kUserAgent));
  EXPECT_EQ(got.body, "");
}

// Because the lower-case name is rewritten, the server sees one Content-Type holding the caller's
// value and no form default next to it.
TEST_F(WebRequestWireTest, PostWithLowerCaseContentTypeSendsItOnce) {
  Text headers = "content-type: text/plain";
  WebRequestOptions options;
  options.method = 1;
  options.request_headers = &headers;
  options.body_text = "a=1";
  web_request(server_.url("/post"), options);
  const RecordedRequest got = only_request(server_);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.header_values("Content-Type"),
            std::vector<std::string>{"text/plain"});
  EXPECT_EQ(got.body, "a=1");
}

// A bare CR or LF inside a header line, a header name or the Cookie value must keep the text
// behind it off the wire.
TEST_F(WebRequestWireTest, LinesWithCrOrLfInsideNeverReachTheServer) {
  struct Case {
    Text block;
    std::optional<Text> cookies;
  };
  // The third row splits on CR LF into X-A and a line holding a bare LF, so X-B must be absent
  // too.
  const Case cases[] = {
      {"X-A: 1\rX-Injected: 1", std::nullopt},
      {"X-A: 1\nX-Injected: 1", std::nullopt},
      {"X-A: 1\r\nX-B: 2\nX-Injected: 1", std::nullopt},
      {"X\rInjected: 1", std::nullopt},  // in the name
      {"", "a=1\r\nX-Injected: 1"},      // in the Cookie header
  };
  for (const Case& c : cases) {
    Text headers = c.block;
    Text cookies = c.cookies.value_or(Text());
    web_request(server_.url("/i"), options_with([&](WebRequestOptions& o) {
                  o.request_headers = &headers;
                  if (c.cookies) o.request_cookies = &cookies;
                }));
  }
  // Each of the five calls still reached the server as a single request.
  ASSERT_EQ(server_.requests().size(), std::size(cases));
  for (const RecordedRequest& got : server_.requests()) {
    EXPECT_EQ(got.raw.find("Injected"), std::string::npos) << got.raw;
    EXPECT_THAT(got.header_values("X-B"), IsEmpty());
    EXPECT_THAT(got.header_values("Cookie"), IsEmpty());
    // Only the bad line is lost, not the whole request: the default Accept still arrives.
    EXPECT_EQ(got.header("Accept"), "*/*");  // the rest still went out
  }
}

// The server stalls for 60 seconds, so a one-second time-out must end the call with no body, no
// headers and status 0.
TEST_F(WebRequestWireTest, StalledServerEndsAtTheTimeoutGiven) {
  server_.on("/stall", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(60));
  });
  Integer status = -1;
  Text response_headers = "old";
  const auto start = std::chrono::steady_clock::now();
  const Bytes body = web_request(server_.url("/stall"),
                                 options_with([&](WebRequestOptions& o) {
                                   o.response_headers = &response_headers;
                                   o.status = &status;
                                   o.timeout_seconds = 1;
                                 }));
  EXPECT_EQ(status, 0);
  EXPECT_THAT(body, IsEmpty());
  EXPECT_EQ(response_headers, "");
  // Sanity only: far below the 15-second default and the server's stall.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
}

// The overload hands over how the fetch ended, as the request object's
// Send reported it; its other results are those of the plain call.
TEST_F(WebRequestWireTest, EndingIsHandedToTheCaller) {
  server_.on("/stall", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(60));
  });
  server_.on("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("gone", "text/plain");
  });
  using O = HttpTransferOutcome;
  struct Case {
    const char* name;
    std::string url;
    std::optional<Integer> timeout_seconds;
    std::optional<Integer> fetch_time_limit_ms;
    FetchEnding ending;
    Integer status;
    std::string body;
  };
  // A loopback port with nothing listening, so the connection is refused.
  const std::string refused =
      "http://" + test_support::loopback_authority(test_support::unused_port());
  // Rows: a normal answer and a 404 both keep the default ending because the request completed; a
  // refused connection fails; a tab in the path is refused by Open; a one-second time-out times
  // out; and a 300 ms fetch limit ends a 30-second wait as too long.
  const Case cases[] = {
      {"answered", server_.url("/a"), {}, {}, {}, 200, "ok"},
      {"error_status", server_.url("/gone"), {}, {}, {}, 404, "gone"},
      {"refused_connection", refused + "/a", {}, {},
       {O::kFailed, HttpFailureCause::kConnectionRefused}, 0, ""},
      {"address_refused_by_open", server_.url("/a\tb"), {}, {},
       {O::kBadRequest}, 0, ""},
      {"timed_out", server_.url("/stall"), 1, {}, {O::kTimedOut}, 0, ""},
      {"fetch_too_long", server_.url("/stall"), 30, 300, {O::kFetchTooLong},
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Integer status = -1;
    WebRequestOptions options;
    options.status = &status;
    options.timeout_seconds = c.timeout_seconds;
    options.fetch_time_limit_ms = c.fetch_time_limit_ms;
    // Preset to kCancelled so that each row shows the overload overwrote it.
    FetchEnding ending{O::kCancelled};
    const Bytes body = web_request(c.url, options, ending);
    EXPECT_EQ(ending, c.ending);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(text_of(body), c.body);
  }
}

TEST_F(WebRequestWireTest, ProxyWithAndWithoutCredentials) {
  struct Case {
    std::optional<Text> user;
    std::optional<Integer> mode;
    std::optional<std::string> authorization;
  };
  // Only a user with the mode left out yields the Basic header; modes 2 and 0 send none.
  const std::vector<Case> cases = {{std::nullopt, std::nullopt, std::nullopt},
                                   {"user", std::nullopt, "Basic dXNlcjpwYXNz"},
                                   {"user", 2, std::nullopt},
                                   {"user", 0, std::nullopt}};
  for (const Case& c : cases) {
    // A recording server acts as the proxy, so the request for origin.invalid ends there.
    RecordingServer proxy;
    WebRequestOptions options;
    options.proxy_address = proxy.authority();
    options.proxy_user = c.user;
    options.proxy_password = "pass";
    options.proxy_auth_mode = c.mode;
    web_request("http://origin.invalid/via", options);
    const RecordedRequest got = only_request(proxy);
    // Through a proxy the request target is the full URL, not just the path.
    EXPECT_EQ(got.target, "http://origin.invalid/via");
    EXPECT_EQ(got.header("Proxy-Authorization"), c.authorization);
  }
  // A user without an address: straight to the server, no credentials.
  WebRequestOptions options;
  options.proxy_user = "user";
  options.proxy_password = "pass";
  web_request(server_.url("/direct"), options);
  EXPECT_THAT(only_request(server_).header_values("Proxy-Authorization"),
              IsEmpty());
}

// The Cookie header carries the caller's text unchanged. The merge then replaces a=0 with the
// server's a=1, adds b=2 and keeps keep=1.
TEST_F(WebRequestWireTest, CookiesTravelBothWays) {
  server_.on("/c", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "a=1; path=/");
    res.set_header("Set-Cookie", "b=2");
  });
  Text cookies = "a=0; keep=1";
  Text returned;
  web_request(server_.url("/c"), options_with([&](WebRequestOptions& o) {
                o.request_cookies = &cookies;
                o.returned_cookies = &returned;
              }));
  EXPECT_EQ(only_request(server_).header("Cookie"), "a=0; keep=1");
  // The new cookies come in the order they arrived, which is the order
  // httplib keeps its headers in: 0.14 and later send the second
  // Set-Cookie first.
  const auto merged = ::testing::AnyOf(std::string("a=1; b=2; keep=1"),
                                       std::string("b=2; a=1; keep=1"));
  EXPECT_THAT(returned, merged);
  // After the merge both variables hold the same list.
  EXPECT_EQ(cookies, returned);
}

TEST_F(WebRequestWireTest, RedirectsAndErrorStatuses) {
  server_.on("/old", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/new");
  });
  server_.on("/new", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("new", "text/plain");
  });
  server_.on("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  Integer status = 0;
  // Redirects are followed by default, so the body and status are those of /new.
  EXPECT_EQ(text_of(web_request(server_.url("/old"),
                                options_with([&](WebRequestOptions& o) {
                                  o.status = &status;
                                }))),
            "new");
  EXPECT_EQ(status, 200);
  Text response_headers;
  web_request(server_.url("/old"), options_with([&](WebRequestOptions& o) {
                o.response_headers = &response_headers;
                o.status = &status;
                o.no_redirects = true;
              }));
  // With no_redirects the 302 and its Location header come back instead.
  EXPECT_EQ(status, 302);
  EXPECT_THAT(response_headers, ::testing::HasSubstr("Location: "));
  // An error status still returns its body.
  EXPECT_EQ(text_of(web_request(server_.url("/gone"),
                                options_with([&](WebRequestOptions& o) {
                                  o.status = &status;
                                }))),
            "not here");
  EXPECT_EQ(status, 404);
}

TEST_F(WebRequestWireTest, ReusedRequestObjectStartsEachRequestAfresh) {
  CoInitialize();
  AutomationObject shared;
  ASSERT_TRUE(shared.create(kHttpRequestProgId));
  Text first_block = "X-First: 1";
  web_request(server_.url("/1"), options_with([&](WebRequestOptions& o) {
                o.request_headers = &first_block;
                o.request_object = shared;
              }));
  // A call whose address the object refuses: nothing of the first response
  // shows through, and nothing it set travels with the next request.
  Text stale_block = "X-Stale: 1";
  Text stale_cookies = "secret=1";
  Text response_headers = "old";
  Integer status = -1;
  // The object refuses an ftp address, so nothing is sent. The outputs are reset to empty text and
  // 0 rather than left holding the first response.
  const Bytes refused =
      web_request("ftp://127.0.0.1/x", options_with([&](WebRequestOptions& o) {
                    o.request_headers = &stale_block;
                    o.request_cookies = &stale_cookies;
                    o.response_headers = &response_headers;
                    o.status = &status;
                    o.request_object = shared;
                  }));
  EXPECT_THAT(refused, IsEmpty());
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(status, 0);
  const Bytes body =
      web_request(server_.url("/2"), options_with([&](WebRequestOptions& o) {
                    o.status = &status;
                    o.request_object = shared;
                  }));
  EXPECT_EQ(text_of(body), "ok");
  EXPECT_EQ(status, 200);
  // Only the first and third calls reached the server. The third carries none of the headers or
  // cookies given to the earlier calls, and exactly one Accept.
  const std::vector<RecordedRequest> got = server_.requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].target, "/2");
  EXPECT_THAT(got[1].header_values("X-First"), IsEmpty());
  EXPECT_THAT(got[1].header_values("X-Stale"), IsEmpty());
  EXPECT_THAT(got[1].header_values("Cookie"), IsEmpty());
  EXPECT_EQ(got[1].header_values("Accept").size(), 1u);
  shared.clear();
  CoUninitialize();
}

// The credentials are set before Open on every call, also on an object that
// has sent before or whose last call went nowhere, and reach the proxy once.
TEST_F(WebRequestWireTest, ReusedRequestObjectSendsProxyCredentialsEachTime) {
  RecordingServer proxy;
  CoInitialize();
  AutomationObject shared;
  ASSERT_TRUE(shared.create(kHttpRequestProgId));
  // The ftp address never reaches the proxy, so two requests are recorded. Each must carry the
  // credentials exactly once, though set_proxy runs before Open on all three calls.
  for (const Text url : {"http://origin.invalid/1", "ftp://origin.invalid/x",
                         "http://origin.invalid/2"}) {
    WebRequestOptions options;
    options.proxy_address = proxy.authority();
    options.proxy_user = "user";
    options.proxy_password = "pass";
    options.request_object = shared;
    web_request(url, options);
  }
  const std::vector<RecordedRequest> got = proxy.requests();
  ASSERT_EQ(got.size(), 2u);
  for (const RecordedRequest& request : got) {
    EXPECT_EQ(request.header_values("Proxy-Authorization"),
              std::vector<std::string>{"Basic dXNlcjpwYXNz"})
        << request.target;
  }
  shared.clear();
  CoUninitialize();
}

}  // namespace
}  // namespace zelvora

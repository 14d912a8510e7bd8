#include "web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/automation/automation_testing.h"
#include "platform/http/request.h"
#include "platform/automation/object_services.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using test_support::RecordedRequest;
using test_support::RecordingServer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const Text kUserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// A stand-in for the request object that writes down every member call as
// text and answers the reads with a scripted response.
class RecordingRequestObject : public AutomationDispatch {
 public:
  AutomationStatus invoke(std::string_view name, MemberKind kind,
                          std::span<const AutomationValue> args,
                          AutomationValue& result) override {
    std::string call(name);
    call += kind == MemberKind::kPropertyPut ? "=" : "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) call += ",";
      call += describe(args[i]);
    }
    if (kind != MemberKind::kPropertyPut) call += ")";
    calls.push_back(call);
    if (same_member_name(name, "ResponseBody")) {
      result = AutomationValue(body);
    } else if (same_member_name(name, "GetAllResponseHeaders")) {
      result = AutomationValue(std::u16string(headers.begin(), headers.end()));
    } else if (same_member_name(name, "Status")) {
      result = AutomationValue(status);
    }
    return AutomationStatus::kOk;
  }

  static std::string describe(const AutomationValue& value) {
    if (const auto* bytes =
            std::get_if<AutomationValue::ByteArray>(&value.variant())) {
      return "bytes:" + std::string(bytes->begin(), bytes->end());
    }
    return value.to_text();
  }

  std::vector<std::string> calls;
  AutomationValue::ByteArray body;
  std::string headers;  // ASCII only
  std::int32_t status = 0;
};

// Tests with the recording stand-in registered under the request object's
// identifier; each object it makes is kept in `made_`.
class WebRequestCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_automation_class(kHttpRequestProgId, [this] {
      auto object = std::make_shared<RecordingRequestObject>();
      object->headers = scripted_headers_;
      object->status = 200;
      object->body = {'b', 0, 'y'};
      made_.push_back(object);
      return object;
    });
  }
  void TearDown() override { register_http_request_class(); }

  // The calls on the one object the request made.
  std::vector<std::string> calls() {
    EXPECT_EQ(made_.size(), 1u);
    return made_.empty() ? std::vector<std::string>() : made_[0]->calls;
  }

  std::string scripted_headers_;
  std::vector<std::shared_ptr<RecordingRequestObject>> made_;
};

const std::string kUrl = "http://host.test/p";

TEST_F(WebRequestCallsTest, DefaultRequestMakesTheseCallsInOrder) {
  Integer status = -7;
  Text response_headers = "old";
  Text returned = "old";
  WebRequestOptions options;
  options.status = &status;
  options.response_headers = &response_headers;
  options.returned_cookies = &returned;
  const Bytes body = web_request(kUrl, options);
  EXPECT_THAT(calls(),
              ElementsAre("SetTimeouts(15000,15000,15000,15000)",
                          "Open(GET," + kUrl + ",False)", "Option=4,13056",
                          "SetRequestHeader(Accept,*/*)",
                          "SetRequestHeader(Referer," + kUrl + ")",
                          "SetRequestHeader(Accept-Language,zh-cn)",
                          "SetRequestHeader(User-Agent,Mozilla/4.0 "
                          "(compatible; MSIE 9.0; Windows NT 6.1))",
                          "Send()", "ResponseBody()", "GetAllResponseHeaders()",
                          "Status()"));
  EXPECT_EQ(body, (Bytes{'b', 0, 'y'}));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(returned, "");
  EXPECT_EQ(object_services_depth(), 0);  // the services were given back
}

TEST_F(WebRequestCallsTest, MethodTableWithOutOfRangeIndexesAsGet) {
  const std::vector<std::pair<std::optional<Integer>, std::string>> cases = {
      {std::nullopt, "GET"},
      {0, "GET"},
      {1, "POST"},
      {2, "HEAD"},
      {3, "PUT"},
      {4, "OPTIONS"},
      {5, "DELETE"},
      {6, "TRACE"},
      {7, "CONNECT"},
      {8, "GET"},
      {-1, "GET"}};
  for (const auto& [method, name] : cases) {
    WebRequestOptions options;
    options.method = method;
    Text headers;
    options.request_headers = &headers;
    web_request(kUrl, options);
    EXPECT_EQ(made_.back()->calls[1], "Open(" + name + "," + kUrl + ",False)");
    EXPECT_EQ(headers.find("Content-Type:") != Text::npos, name == "POST")
        << name;
  }
}

struct BlockCase {
  std::string given;
  Integer method;
  std::string completed;
  std::vector<std::string> header_calls;
};

class HeaderBlockTest : public WebRequestCallsTest,
                        public ::testing::WithParamInterface<BlockCase> {};

TEST_P(HeaderBlockTest, CompletesTheCallersBlockAndHandsOverItsLines) {
  const BlockCase& c = GetParam();
  Text headers = c.given;
  WebRequestOptions options;
  options.method = c.method;
  options.request_headers = &headers;
  web_request(kUrl, options);
  EXPECT_EQ(headers, c.completed);
  std::vector<std::string> header_calls;
  for (const std::string& call : calls()) {
    if (call.starts_with("SetRequestHeader(")) header_calls.push_back(call);
  }
  EXPECT_THAT(header_calls, ElementsAreArray(c.header_calls));
}

const std::string kDefaults =
    "\r\nReferer: " + kUrl + "\r\nAccept-Language: zh-cn\r\n" + kUserAgent;
const std::vector<std::string> kDefaultCallsAfterAccept = {
    "SetRequestHeader(Referer," + kUrl + ")",
    "SetRequestHeader(Accept-Language,zh-cn)",
    "SetRequestHeader(User-Agent,Mozilla/4.0 (compatible; MSIE 9.0; Windows "
    "NT 6.1))"};

std::vector<std::string> with_defaults(std::vector<std::string> first,
                                       std::vector<std::string> last = {}) {
  first.insert(first.end(), kDefaultCallsAfterAccept.begin(),
               kDefaultCallsAfterAccept.end());
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderBlockTest,
    ::testing::Values(
        // POST with an empty block: the four defaults and the form type.
        BlockCase{"", 1,
                  "Accept: */*" + kDefaults +
                      "\r\nContent-Type: application/x-www-form-urlencoded",
                  with_defaults({"SetRequestHeader(Accept,*/*)"},
                                {"SetRequestHeader(Content-Type,application/"
                                 "x-www-form-urlencoded)"})},
        // A lower-case content-type is recognised once made Content-Type.
        BlockCase{"content-type: text/plain", 1,
                  "Content-Type: text/plain\r\nAccept: */*" + kDefaults,
                  with_defaults({"SetRequestHeader(Content-Type,text/plain)",
                                 "SetRequestHeader(Accept,*/*)"})},
        // "Content-type" is neither, so the default is added as well.
        BlockCase{"Content-type: text/plain", 1,
                  "Content-type: text/plain\r\nAccept: */*" + kDefaults +
                      "\r\nContent-Type: application/x-www-form-urlencoded",
                  with_defaults({"SetRequestHeader(Content-type,text/plain)",
                                 "SetRequestHeader(Accept,*/*)"},
                                {"SetRequestHeader(Content-Type,application/"
                                 "x-www-form-urlencoded)"})},
        // HEAD gets no Content-Type default.
        BlockCase{"", 2, "Accept: */*" + kDefaults,
                  with_defaults({"SetRequestHeader(Accept,*/*)"})},
        // The tests respect case: "accept:" does not count as "Accept:".
        BlockCase{"accept: text/html", 0,
                  "accept: text/html\r\nAccept: */*" + kDefaults,
                  with_defaults({"SetRequestHeader(accept,text/html)",
                                 "SetRequestHeader(Accept,*/*)"})},
        // "Referer:" occurs inside "X-Referer:", so no Referer line.
        BlockCase{
            "X-Referer: a",
            0,
            "X-Referer: a\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n" +
                kUserAgent,
            {"SetRequestHeader(X-Referer,a)", "SetRequestHeader(Accept,*/*)",
             "SetRequestHeader(Accept-Language,zh-cn)",
             kDefaultCallsAfterAccept[2]}},
        // One line holding all four names stays one header named Accept.
        BlockCase{"Accept: a Referer: b Accept-Language: c User-Agent: d",
                  0,
                  "Accept: a Referer: b Accept-Language: c User-Agent: d",
                  {"SetRequestHeader(Accept,a Referer: b Accept-Language: c "
                   "User-Agent: d)"}},
        // Empty lines send nothing; a line without a colon goes over with
        // an empty name and value.
        BlockCase{
            "X-A: 1\r\n\r\nnocolon\r\n", 0,
            "X-A: 1\r\n\r\nnocolon\r\n\r\nAccept: */*" + kDefaults,
            with_defaults({"SetRequestHeader(X-A,1)", "SetRequestHeader(,)",
                           "SetRequestHeader(Accept,*/*)"})}));

TEST_F(WebRequestCallsTest, TimeoutRules) {
  const std::vector<std::pair<std::optional<Integer>, std::string>> cases = {
      {std::nullopt, "15000"}, {0, "15000"}, {-5, "15000"}, {1, "1000"},
      {30, "30000"},           {-1, ""}};
  for (const auto& [seconds, ms] : cases) {
    WebRequestOptions options;
    options.timeout_seconds = seconds;
    web_request(kUrl, options);
    const std::string& first = made_.back()->calls.front();
    if (ms.empty()) {
      EXPECT_TRUE(first.starts_with("Open(")) << first;
    } else {
      EXPECT_EQ(first,
                "SetTimeouts(" + ms + "," + ms + "," + ms + "," + ms + ")");
    }
  }
}

struct ProxyCase {
  std::optional<Text> address, user, password;
  std::optional<Integer> mode;
  std::vector<std::string> before_open;
};

TEST_F(WebRequestCallsTest, ProxyAndCredentialsBeforeOpen) {
  const std::vector<ProxyCase> cases = {
      {"p:8080",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {"SetProxy(2,p:8080)"}},
      {"p:8080",
       "user",
       "pass",
       std::nullopt,
       {"SetProxy(2,p:8080)",
        "SetRequestHeader(Proxy-Authorization,Basic dXNlcjpwYXNz)"}},
      {"p:8080",
       "user",
       std::nullopt,
       1,
       {"SetProxy(2,p:8080)",
        "SetRequestHeader(Proxy-Authorization,Basic dXNlcjo=)"}},
      {"p:8080", "user", "pass", 2, {"SetProxy(2,p:8080)"}},
      {"p:8080", "user", "pass", 0, {"SetProxy(2,p:8080)"}},
      {std::nullopt, "user", "pass", 1, {}},
      {"", "user", "pass", 1, {}}};
  for (const ProxyCase& c : cases) {
    WebRequestOptions options;
    options.proxy_address = c.address;
    options.proxy_user = c.user;
    options.proxy_password = c.password;
    options.proxy_auth_mode = c.mode;
    options.timeout_seconds = -1;
    web_request(kUrl, options);
    const std::vector<std::string>& got = made_.back()->calls;
    const auto open = std::find_if(got.begin(), got.end(), [](auto& call) {
      return call.starts_with("Open(");
    });
    EXPECT_THAT(std::vector<std::string>(got.begin(), open),
                ElementsAreArray(c.before_open));
  }
}

TEST_F(WebRequestCallsTest, NoRedirectsWritesOptionSixBeforeOptionFour) {
  WebRequestOptions options;
  options.no_redirects = true;
  options.timeout_seconds = -1;
  web_request(kUrl, options);
  const std::vector<std::string> got = calls();
  ASSERT_GE(got.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(got.begin(), got.begin() + 3),
              ElementsAre("Open(GET," + kUrl + ",False)", "Option=6,0",
                          "Option=4,13056"));
}

TEST_F(WebRequestCallsTest, BodyBytesWinOverBodyTextWhateverTheMethod) {
  WebRequestOptions options;
  options.body_text = "text";
  options.body_bytes = Bytes{'r', 0, 'w'};
  web_request(kUrl, options);
  options.body_bytes = Bytes();
  web_request(kUrl, options);
  ASSERT_EQ(made_.size(), 2u);
  EXPECT_THAT(made_[0]->calls,
              ::testing::Contains(std::string("Send(bytes:r\0w)", 15)));
  EXPECT_THAT(made_[1]->calls, ::testing::Contains("Send(text)"));
}

struct CookieCase {
  std::string response_headers;
  std::optional<Text> request_cookies;
  std::optional<Boolean> merge;
  std::string returned;
  std::optional<Text> request_cookies_after;
};

TEST_F(WebRequestCallsTest, SetCookieCollectionAndMerge) {
  const std::string two =
      "Content-Type: text/html\r\nSet-Cookie: a=1; path=/\r\n"
      "set-cookie: c=3\r\nSet-Cookie:d=4\r\nSet-Cookie: b=2";
  const std::vector<CookieCase> cases = {
      {two, std::nullopt, std::nullopt, "a=1; b=2", std::nullopt},
      {"Server: x", std::nullopt, std::nullopt, "", std::nullopt},
      {"", std::nullopt, true, "", std::nullopt},
      {two, "b=9; z=1", std::nullopt, "a=1; b=2; z=1", "a=1; b=2; z=1"},
      {two, "b=9; z=1", false, "a=1; b=2", "b=9; z=1"},
      // Supplied empty: a Cookie header is set and the merge normalises.
      {"Set-Cookie: x=1\r\nSet-Cookie: x=1", "", std::nullopt, "x=1", "x=1"},
      {"Set-Cookie: sid=deleted", "sid=abc; lang=zh", true, "lang=zh",
       "lang=zh"}};
  for (const CookieCase& c : cases) {
    scripted_headers_ = c.response_headers;
    Text request_cookies = c.request_cookies.value_or("untouched");
    Text returned = "old";
    WebRequestOptions options;
    if (c.request_cookies) options.request_cookies = &request_cookies;
    options.returned_cookies = &returned;
    options.cookie_merge = c.merge;
    web_request(kUrl, options);
    EXPECT_EQ(returned, c.returned) << c.response_headers;
    EXPECT_EQ(request_cookies, c.request_cookies_after.value_or("untouched"));
    const bool cookie_header_set =
        std::any_of(made_.back()->calls.begin(), made_.back()->calls.end(),
                    [](const std::string& call) {
                      return call.starts_with("SetRequestHeader(Cookie,");
                    });
    EXPECT_EQ(cookie_header_set, c.request_cookies.has_value());
  }
}

TEST_F(WebRequestCallsTest, CookieHeaderComesBeforeTheBlock) {
  Text cookies;
  WebRequestOptions options;
  options.request_cookies = &cookies;
  options.timeout_seconds = -1;
  web_request(kUrl, options);
  EXPECT_EQ(calls()[2], "SetRequestHeader(Cookie,)");
  EXPECT_EQ(calls()[3], "SetRequestHeader(Accept,*/*)");
}

TEST_F(WebRequestCallsTest, FailedCreationTouchesNothing) {
  unregister_automation_class(kHttpRequestProgId);
  Text headers = "X-A: 1";
  Text cookies = "a=1";
  Text returned = "old";
  Text response_headers = "old";
  Integer status = 42;
  WebRequestOptions options;
  options.request_headers = &headers;
  options.request_cookies = &cookies;
  options.returned_cookies = &returned;
  options.response_headers = &response_headers;
  options.status = &status;
  EXPECT_THAT(web_request(kUrl, options), IsEmpty());
  EXPECT_EQ(headers, "X-A: 1");
  EXPECT_EQ(cookies, "a=1");
  EXPECT_EQ(returned, "old");
  EXPECT_EQ(response_headers, "old");
  EXPECT_EQ(status, 42);
  EXPECT_EQ(object_services_depth(), 0);
}

TEST_F(WebRequestCallsTest, SuppliedRequestObjectIsUsedAndKept) {
  CoInitialize();
  AutomationObject mine;
  ASSERT_TRUE(mine.create(kHttpRequestProgId));
  WebRequestOptions options;
  options.request_object = mine;
  web_request(kUrl, options);
  web_request(kUrl, options);
  ASSERT_EQ(made_.size(), 1u);  // no object of its own was made
  // Both calls ran the whole sequence on the caller's object.
  const std::vector<std::string>& got = made_[0]->calls;
  EXPECT_EQ(std::count(got.begin(), got.end(),
                       "SetTimeouts(15000,15000,15000,15000)"),
            2);
  EXPECT_EQ(std::count(got.begin(), got.end(), "Send()"), 2);
  EXPECT_FALSE(mine.is_empty());
  mine.clear();
  CoUninitialize();
}

TEST_F(WebRequestCallsTest, SuppliedEmptyRequestObjectSendsNothing) {
  Text headers;
  Text response_headers = "old";
  Integer status = 42;
  WebRequestOptions options;
  options.request_object = AutomationObject();
  options.request_headers = &headers;
  options.response_headers = &response_headers;
  options.status = &status;
  EXPECT_THAT(web_request(kUrl, options), IsEmpty());
  EXPECT_TRUE(made_.empty());
  EXPECT_EQ(headers, "Accept: */*" + kDefaults);
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(status, 0);
}

// Tests against real servers on loopback through the real request object.
class WebRequestWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::neutralise_proxy_environment();
    register_http_request_class();
  }

  RecordedRequest only_request(const RecordingServer& server) {
    const std::vector<RecordedRequest> got = server.requests();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? RecordedRequest() : got.front();
  }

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

TEST_F(WebRequestWireTest, LinesWithCrOrLfInsideNeverReachTheServer) {
  struct Case {
    Text block;
    std::optional<Text> cookies;
  };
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
  ASSERT_EQ(server_.requests().size(), std::size(cases));
  for (const RecordedRequest& got : server_.requests()) {
    EXPECT_EQ(got.raw.find("Injected"), std::string::npos) << got.raw;
    EXPECT_THAT(got.header_values("X-B"), IsEmpty());
    EXPECT_THAT(got.header_values("Cookie"), IsEmpty());
    EXPECT_EQ(got.header("Accept"), "*/*");  // the rest still went out
  }
}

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

TEST_F(WebRequestWireTest, ProxyWithAndWithoutCredentials) {
  struct Case {
    std::optional<Text> user;
    std::optional<Integer> mode;
    std::optional<std::string> authorization;
  };
  const std::vector<Case> cases = {{std::nullopt, std::nullopt, std::nullopt},
                                   {"user", std::nullopt, "Basic dXNlcjpwYXNz"},
                                   {"user", 2, std::nullopt},
                                   {"user", 0, std::nullopt}};
  for (const Case& c : cases) {
    RecordingServer proxy;
    WebRequestOptions options;
    options.proxy_address = proxy.authority();
    options.proxy_user = c.user;
    options.proxy_password = "pass";
    options.proxy_auth_mode = c.mode;
    web_request("http://origin.invalid/via", options);
    const RecordedRequest got = only_request(proxy);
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
  EXPECT_EQ(status, 302);
  EXPECT_THAT(response_headers, ::testing::HasSubstr("Location: "));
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

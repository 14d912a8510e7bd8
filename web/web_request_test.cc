// The calls web_request makes on the request object, watched through a
// recording stand-in: their order, the method, the header block, the
// time-outs, the proxy, redirects, the body and the cookies.
#include "web/web_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object_services.h"
#include "tests/support/web_request_testing.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Pins the full call sequence of a request with nothing supplied. The starting values -7 and "old"
// show that each out-variable is overwritten.
TEST_F(WebRequestCallsTest, DefaultRequestMakesTheseCallsInOrder) {
  Integer status = -7;
  Text response_headers = "old";
  Text returned = "old";
  WebRequestOptions options;
  options.status = &status;
  options.response_headers = &response_headers;
  options.returned_cookies = &returned;
  const Bytes body = web_request(kUrl, options);
  // SetTimeouts comes before Open and the certificate option directly after it, then the four
  // default header lines. After Send the reads run in the order body, headers, status.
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
  // The recorded body holds a zero byte, so the bytes must come back whole rather than as text cut
  // short at the zero.
  EXPECT_EQ(body, (Bytes{'b', 0, 'y'}));
  EXPECT_EQ(status, 200);
  // No Set-Cookie lines are scripted here, so both the header text and the returned cookies come
  // back empty.
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(returned, "");
  // CoInitialize and CoUninitialize have balanced out by the end of the call.
  EXPECT_EQ(object_services_depth(), 0);  // the services were given back
}

// Index 8 and index -1 check the fallback to GET, and a left-out method means GET as well.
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
    // calls[0] is the default SetTimeouts, so Open is the second call.
    EXPECT_EQ(made_.back()->calls[1], "Open(" + name + "," + kUrl + ",False)");
    // The completed block gains Content-Type only for POST.
    EXPECT_EQ(headers.find("Content-Type:") != Text::npos, name == "POST")
        << name;
  }
}

// given is the caller's block; completed is what the caller's variable holds afterwards;
// header_calls lists the SetRequestHeader calls in order.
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
  // Filters out the time-out, Open, Option, Send and read calls so that only header calls are
  // compared.
  for (const std::string& call : calls()) {
    if (call.starts_with("SetRequestHeader(")) header_calls.push_back(call);
  }
  EXPECT_THAT(header_calls, ElementsAreArray(c.header_calls));
}

// The three defaults that follow Accept when the block holds none of their names.
const std::vector<std::string> kDefaultCallsAfterAccept = {
    "SetRequestHeader(Referer," + kUrl + ")",
    "SetRequestHeader(Accept-Language,zh-cn)",
    "SetRequestHeader(User-Agent,Mozilla/4.0 (compatible; MSIE 9.0; Windows "
    "NT 6.1))"};

// Builds an expected call list: first, then the three defaults, then last, which holds for example
// the Content-Type default for POST.
std::vector<std::string> with_defaults(std::vector<std::string> first,
                                       std::vector<std::string> last = {}) {
  first.insert(first.end(), kDefaultCallsAfterAccept.begin(),
               kDefaultCallsAfterAccept.end());
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

// Each expected block keeps the caller's lines first and the added defaults after them, joined by
// CR LF.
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

// -5 shows that negatives other than -1 fall back to 15000, and 1 giving 1000 shows seconds are
// scaled by 1000.
TEST_F(WebRequestCallsTest, TimeoutRules) {
  const std::vector<std::pair<std::optional<Integer>, std::string>> cases = {
      {std::nullopt, "15000"}, {0, "15000"}, {-5, "15000"}, {1, "1000"},
      {30, "30000"},           {-1, ""}};
  for (const auto& [seconds, ms] : cases) {
    WebRequestOptions options;
    options.timeout_seconds = seconds;
    web_request(kUrl, options);
    const std::string& first = made_.back()->calls.front();
    // With -1 no SetTimeouts call is made, so Open comes first.
    if (ms.empty()) {
      EXPECT_TRUE(first.starts_with("Open(")) << first;
    } else {
      EXPECT_EQ(first,
                "SetTimeouts(" + ms + "," + ms + "," + ms + "," + ms + ")");
    }
  }
}

// The limit on the whole fetch goes to the object as its own Option 100,
// after the certificate option; without one, no such Option is written.
TEST_F(WebRequestCallsTest, FetchTimeLimitIsOptionOneHundredWhenGiven) {
  // A limit of zero or less counts as none.
  const std::vector<std::pair<std::optional<Integer>, bool>> cases = {
      {std::nullopt, false}, {0, false}, {-3, false}, {2500, true}};
  for (const auto& [limit, written] : cases) {
    SCOPED_TRACE(limit.value_or(-999));
    WebRequestOptions options;
    options.fetch_time_limit_ms = limit;
    web_request(kUrl, options);
    const std::vector<std::string>& got = made_.back()->calls;
    const auto certificates =
        std::find(got.begin(), got.end(), "Option=4,13056");
    ASSERT_NE(certificates, got.end());
    EXPECT_EQ(std::count(got.begin(), got.end(), "Option=100,2500"),
              written ? 1 : 0);
    if (written) {
      // The limit option follows the certificate option directly.
      EXPECT_EQ(*(certificates + 1), "Option=100,2500");
    }
  }
}

// before_open lists every call expected ahead of Open, in order.
struct ProxyCase {
  std::optional<Text> address, user, password;
  std::optional<Integer> mode;
  std::vector<std::string> before_open;
};

// Rows: an address alone; a user and password with the mode left out; a user without a password;
// modes 2 and 0, which send no header; and a user with a missing or empty address, which sets
// nothing at all.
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
    // Turning time-outs off removes SetTimeouts, so only proxy calls can come before Open.
    options.timeout_seconds = -1;
    web_request(kUrl, options);
    const std::vector<std::string>& got = made_.back()->calls;
    const auto open = std::find_if(got.begin(), got.end(), [](auto& call) {
      return call.starts_with("Open(");
    });
    // The slice from the first call up to Open must match exactly, so any extra call before Open
    // fails the test.
    EXPECT_THAT(std::vector<std::string>(got.begin(), open),
                ElementsAreArray(c.before_open));
  }
}

// With time-outs off Open is call 0, and the redirect option lands between Open and the
// certificate option.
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
  // Empty bytes count as none, so the second call sends the text.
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
  // Four lines look like cookies, but only two match: the lower-case one and the one with no space
  // after the colon are skipped. "; path=/" is cut off, which leaves "a=1; b=2".
  const std::string two =
      "Content-Type: text/html\r\nSet-Cookie: a=1; path=/\r\n"
      "set-cookie: c=3\r\nSet-Cookie:d=4\r\nSet-Cookie: b=2";
  // Rows: collection alone; no Set-Cookie; empty headers with merge on; a merge where the server's
  // b=2 replaces b=9 and z=1 is kept; merge off, where the caller's cookies stay; duplicate server
  // cookies collapsing; and sid=deleted leaving sid out.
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
    // "untouched" marks the rows with no variable supplied, so it proves nothing was written
    // there.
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
    // A Cookie header is sent exactly when request_cookies is supplied, even as empty text.
    EXPECT_EQ(cookie_header_set, c.request_cookies.has_value());
  }
}

TEST_F(WebRequestCallsTest, CookieHeaderComesBeforeTheBlock) {
  Text cookies;
  WebRequestOptions options;
  options.request_cookies = &cookies;
  // With time-outs off, calls 0 and 1 are Open and the certificate option, so the Cookie header is
  // call 2, ahead of Accept, and it goes out even when empty.
  options.timeout_seconds = -1;
  web_request(kUrl, options);
  EXPECT_EQ(calls()[2], "SetRequestHeader(Cookie,)");
  EXPECT_EQ(calls()[3], "SetRequestHeader(Accept,*/*)");
}

}  // namespace
}  // namespace zelvora

/*
 * Tests perform_http_transfer against three kinds of local server: a recording server that keeps
 * every request it receives, a raw socket server that writes response bytes exactly as given, and
 * a second recording server that acts as a proxy. Each test builds a request with request_for,
 * runs one transfer, and checks the ending outcome and the response. Many tests also check the
 * exact request the server saw, through only_request. SetUp calls neutralise_proxy_environment
 * before every test; tests that want a proxy either name one on the request or set http_proxy
 * themselves. The last test installs a scripted NetworkWaiter to check that transfers wait through
 * it and can be called off.
 */
#include "platform/http/transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/network_wait.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using test_support::RawServer;
using test_support::RecordedRequest;
using test_support::RecordingServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture with one RecordingServer per test: request_for aims a request at a path on it, and
// only_request fetches the single request it recorded.
class HttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::neutralise_proxy_environment(); }

  // Only the URL is set, so the method, headers, body, timeouts and proxy mode keep the request
  // type's defaults unless the test changes them.
  HttpTransferRequest request_for(const std::string& path) {
    HttpTransferRequest request;
    request.url = server_.url(path);
    return request;
  }

  RecordedRequest only_request() {
    const std::vector<RecordedRequest> requests = server_.requests();
    // Fails the test when the server saw no request or more than one, but still returns a value in
    // both cases. With none, a default RecordedRequest comes back, so the caller's later checks
    // fail rather than reading an empty vector. With several, the first is returned.
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest() : requests.front();
  }

  RecordingServer server_;
};

// Copies each char of text into the byte vector a request body takes; string_view carries its
// length, so embedded zeros are kept.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST_F(HttpTransferTest, SendsExactlyTheHeadersGivenInOrder) {
  HttpTransferRequest request = request_for("/h");
  // The names are out of alphabetical order to show that the caller's order is kept, not sorted.
  // The value "a b" shows that an inner space is kept.
  request.headers = {{"Zeta", "1"}, {"Accept-Language", "zh-cn"},
                     {"Alpha", "a b"}, {"X-Empty", ""}};
  const HttpTransferResult result = perform_http_transfer(request);
  ASSERT_EQ(result.ending.outcome, HttpTransferOutcome::kOk);
  const RecordedRequest got = only_request();
  // Compares only the request line, the text up to the first CRLF, so this check does not depend
  // on the headers that follow.
  EXPECT_EQ(got.raw.substr(0, got.raw.find("\r\n")), "GET /h HTTP/1.1");
  // Host is the only line the transfer adds: no Accept, User-Agent or
  // Accept-Encoding of the client's own. An empty value stays empty.
  EXPECT_THAT(got.header_lines(),
              ElementsAre("Host: " + server_.authority(), "Zeta: 1",
                          "Accept-Language: zh-cn", "Alpha: a b", "X-Empty:"));
}

// One row of the method table: the method, the body handed to the transfer, and the Content-Length
// value the server must see.
struct MethodCase {
  std::string method;
  std::string body;
  std::string content_length;  // empty: no Content-Length header
};

// Keeps test listings readable: the case's method and body size, not a dump
// of its bytes.
void PrintTo(const MethodCase& c, std::ostream* out) {
  *out << c.method << " with " << c.body.size() << " body bytes";
}

// Runs the method test once per MethodCase, against the fixture's recording server.
class TransferMethodTest : public HttpTransferTest,
                           public ::testing::WithParamInterface<MethodCase> {};

TEST_P(TransferMethodTest, SendsMethodAndBodyWithoutHeadersOfItsOwn) {
  const MethodCase& c = GetParam();
  HttpTransferRequest request = request_for("/m");
  request.method = c.method;
  request.body = bytes_of(c.body);
  ASSERT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kOk);
  const RecordedRequest got = only_request();
  EXPECT_EQ(got.method, c.method);
  // For HEAD the expected body is empty whatever the case holds. The only HEAD row has no body, so
  // both forms of the check agree.
  EXPECT_EQ(got.body, c.method == "HEAD" ? "" : c.body);
  // Content-Length must appear exactly once with the case's value, or not at all. From the table:
  // GET with a body gets one, POST and PUT get one even for zero bytes, and GET without a body,
  // DELETE, OPTIONS, TRACE and HEAD get none.
  EXPECT_EQ(got.header_values("Content-Length"),
            c.content_length.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{
                                           c.content_length});
  // None of these headers may be added by the transfer itself. Expect matters most for the
  // 70000-byte POST, the only body large enough that a client might ask to wait for a
  // 100-continue.
  EXPECT_THAT(got.header_values("Expect"), IsEmpty());
  EXPECT_THAT(got.header_values("Content-Type"), IsEmpty());
  EXPECT_THAT(got.header_values("Accept"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, TransferMethodTest,
    ::testing::Values(MethodCase{"GET", "", ""}, MethodCase{"GET", "q=1", "3"},
                      MethodCase{"POST", "", "0"},
                      MethodCase{"POST", std::string(70000, 'p'), "70000"},
                      MethodCase{"PUT", "", "0"}, MethodCase{"PUT", "x", "1"},
                      MethodCase{"DELETE", "", ""},
                      MethodCase{"OPTIONS", "", ""},
                      MethodCase{"TRACE", "", ""}, MethodCase{"HEAD", "", ""}),
    [](const auto& info) {
      // Each test name is the method, an underscore and the body size, e.g. POST_70000. GET
      // appears twice, with sizes 0 and 3, so the names stay distinct.
      return info.param.method + "_" + std::to_string(info.param.body.size());
    });

TEST_F(HttpTransferTest, HeadDoesNotWaitForTheAnnouncedBody) {
  // The handler sets a 5000-byte body, so the HEAD response announces a length that no body
  // follows.
  server_.on("/head", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'x'), "text/plain");
  });
  HttpTransferRequest request = request_for("/head");
  request.method = "HEAD";
  request.timeouts.receive_ms = 0;  // a wait for the body would hang
  const HttpTransferResult result = perform_http_transfer(request);
  ASSERT_EQ(result.ending.outcome, HttpTransferOutcome::kOk);
  EXPECT_EQ(result.response.status, 200);
  // The body stays empty although the response announced 5000 bytes.
  EXPECT_THAT(result.response.body, IsEmpty());
}

TEST_F(HttpTransferTest, FramingHeadersOfTheCallerAreDropped) {
  HttpTransferRequest request = request_for("/f");
  request.method = "POST";
  request.body = bytes_of("abc");
  // Both headers contradict the real 3-byte body: Content-Length says 1 and Transfer-Encoding asks
  // for chunks. The transfer must replace them with its own single Content-Length of 3.
  request.headers = {{"Content-Length", "1"}, {"Transfer-Encoding", "chunked"}};
  ASSERT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kOk);
  const RecordedRequest got = only_request();
  EXPECT_EQ(got.header_values("Content-Length"),
            std::vector<std::string>{"3"});
  EXPECT_THAT(got.header_values("Transfer-Encoding"), IsEmpty());
  EXPECT_EQ(got.body, "abc");
}

TEST_F(HttpTransferTest, RefusesHeadersThatCouldInjectLines) {
  // Covers CR LF, a lone LF, a lone CR and a NUL inside a value, then an empty name and names
  // holding a space, a colon or a CRLF. The NUL value is built with an explicit length of 3
  // because a string literal would stop at the zero.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"X-A", "1\r\nX-Injected: 1"}, {"X-A", "1\nX-Injected: 1"},
      {"X-A", "1\rX-Injected: 1"},   {"X-A", std::string("1\0b", 3)},
      {"", "v"},                     {"X A", "v"},
      {"X-A:", "v"},                 {"X\r\nInjected", "v"}};
  for (const auto& header : bad) {
    HttpTransferRequest request = request_for("/i");
    request.headers = {header};
    EXPECT_EQ(perform_http_transfer(request).ending.outcome,
              HttpTransferOutcome::kBadRequest)
        << header.first;
  }
  HttpTransferRequest bad_method = request_for("/i");
  // A method that carries a whole request line plus CRLF is refused the same way as a bad header.
  bad_method.method = "GET /x HTTP/1.1\r\n";
  EXPECT_EQ(perform_http_transfer(bad_method).ending.outcome,
            HttpTransferOutcome::kBadRequest);
  // None of the nine refused requests reached the server.
  EXPECT_THAT(server_.requests(), IsEmpty());
}

// /start answers with a redirect and a cookie of its own; /end answers 404 with a body. The result
// must be the 404 alone: its cookie present and nothing from the redirect hop.
TEST_F(HttpTransferTest, ReturnsTheFinalResponseOnlyWithNormalisedLines) {
  server_.on("/start", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "hop=1");
    res.set_redirect("/end");
  });
  server_.on("/end", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_header("Set-Cookie", "a=1; path=/");
    res.set_content("missing", "text/plain");
  });
  const HttpTransferResult result =
      perform_http_transfer(request_for("/start"));
  ASSERT_EQ(result.ending.outcome, HttpTransferOutcome::kOk);
  EXPECT_EQ(result.response.status, 404);
  EXPECT_EQ(std::string(result.response.body.begin(),
                        result.response.body.end()),
            "missing");
  const std::vector<std::string>& lines = result.response.header_lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Set-Cookie: a=1; path=/"),
            lines.end());
  // header_lines holds only the final response's header lines, so the hop's cookie and any "HTTP/"
  // status line must be absent from every entry.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("hop=1"), std::string::npos);
    EXPECT_FALSE(line.starts_with("HTTP/"));
  }
}

// The blanks around a header's value on the wire are not part of it. Sent
// by a raw server: httplib 0.14 and later refuse a value that starts or
// ends with a blank, as HTTP does.
TEST_F(HttpTransferTest, HeaderLinesLoseTheBlanksAroundTheirValues) {
  // The handler writes the bytes as they stand: three spaces before the value and two after it.
  // Content-Length: 0 and Connection: close let the transfer finish without waiting for more
  // bytes.
  RawServer raw([](RawServer& server, int socket) {
    server.send_all(socket,
                    "HTTP/1.1 200 OK\r\nX-Spaced:   v  \r\n"
                    "Content-Length: 0\r\nConnection: close\r\n\r\n");
  });
  HttpTransferRequest request;
  request.url = raw.url("/spaced");
  const HttpTransferResult result = perform_http_transfer(request);
  ASSERT_EQ(result.ending.outcome, HttpTransferOutcome::kOk);
  const std::vector<std::string>& lines = result.response.header_lines;
  // "X-Spaced: v" means both runs of blanks were dropped and a single space was put after the
  // colon.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Spaced: v"), lines.end());
}

// Every path /n redirects to /n+1, except /10, whose own handler answers 200. Starting from /0
// takes ten redirects and must succeed. Starting from /-1 takes eleven, one past the limit. With
// following turned off, the first 302 is itself the result.
TEST_F(HttpTransferTest, RedirectsFollowedUpToTenOrNotAtAll) {
  server_.on_any([](const httplib::Request& req, httplib::Response& res) {
    const int hop = std::stoi(req.path.substr(1));
    res.set_redirect("/" + std::to_string(hop + 1));
  });
  server_.on("/10", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("arrived", "text/plain");
  });
  HttpTransferResult ten = perform_http_transfer(request_for("/0"));
  ASSERT_EQ(ten.ending.outcome, HttpTransferOutcome::kOk);
  EXPECT_EQ(ten.response.status, 200);

  HttpTransferResult eleven = perform_http_transfer(request_for("/-1"));
  EXPECT_EQ(eleven.ending.outcome, HttpTransferOutcome::kTooManyRedirects);
  // A transfer stopped at the redirect limit returns no response, so its status stays 0.
  EXPECT_EQ(eleven.response.status, 0);

  HttpTransferRequest unfollowed = request_for("/0");
  unfollowed.follow_redirects = false;
  HttpTransferResult hop = perform_http_transfer(unfollowed);
  ASSERT_EQ(hop.ending.outcome, HttpTransferOutcome::kOk);
  EXPECT_EQ(hop.response.status, 302);
}

// Both paths send exactly 10000 bytes: /big with a Content-Length, /chunked in ten 1000-byte
// chunks with no length known in advance. Each must fail at a limit of 9999 and succeed at 10000,
// so the limit counts the bytes it names as allowed.
TEST_F(HttpTransferTest, BodyOverTheLimitFailsTheTransfer) {
  server_.on("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(10000, 'b'), "application/octet-stream");
  });
  server_.on("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream",
        [](size_t offset, httplib::DataSink& sink) {
          // offset is the number of bytes written so far. Chunks go out at offsets 0, 1000, …,
          // 9000, and the call at 10000 ends the body.
          if (offset >= 10000) {
            sink.done();
          } else {
            sink.write(std::string(1000, 'c').data(), 1000);
          }
          return true;
        });
  });
  for (const char* path : {"/big", "/chunked"}) {
    HttpTransferRequest request = request_for(path);
    request.max_body_bytes = 9999;
    EXPECT_EQ(perform_http_transfer(request).ending.outcome,
              HttpTransferOutcome::kBodyTooLarge)
        << path;
    request.max_body_bytes = 10000;
    const HttpTransferResult exact = perform_http_transfer(request);
    EXPECT_EQ(exact.ending.outcome, HttpTransferOutcome::kOk) << path;
    EXPECT_EQ(exact.response.body.size(), 10000u) << path;
  }
  // The default limit is 256 MiB: 256 shifted left by 20 is 268435456 bytes.
  EXPECT_EQ(HttpTransferRequest().max_body_bytes, 256u << 20);
}

// /silent never answers; /trickle sends its headers and 5 bytes, then stalls. Both must end
// kTimedOut under the 1000 ms receive limit instead of waiting out the 30 s stall, and with status
// 0, so no partial response is returned.
TEST_F(HttpTransferTest, ServerThatStopsSendingEndsTheTransfer) {
  server_.on("/silent", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(30));
  });
  server_.on("/trickle", [this](const httplib::Request&,
                                httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [this](size_t offset, httplib::DataSink& sink) {
          if (offset == 0) {
            sink.write("first", 5);
          } else {
            // The second call stalls before it ends the body, so after "first" the client receives
            // nothing more.
            server_.stall(std::chrono::seconds(30));
            sink.done();
          }
          return true;
        });
  });
  for (const char* path : {"/silent", "/trickle"}) {
    HttpTransferRequest request = request_for(path);
    request.timeouts.receive_ms = 1000;
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.ending.outcome, HttpTransferOutcome::kTimedOut) << path;
    EXPECT_EQ(result.response.status, 0);
  }
}

// The receive limit counts silence, not the whole transfer: a body that
// keeps coming in small pieces takes longer than the limit and arrives.
TEST_F(HttpTransferTest, ServerThatKeepsSendingIsNotCutOff) {
  // Eight 1-byte chunks, each sent 300 ms after the one before: about 2.4 s in all, well over the
  // 1000 ms limit, yet no single gap reaches it.
  server_.on("/steady", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [](size_t offset, httplib::DataSink& sink) {
          if (offset >= 8) {
            sink.done();
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sink.write("s", 1);
          }
          return true;
        });
  });
  HttpTransferRequest request = request_for("/steady");
  request.timeouts.receive_ms = 1000;
  const HttpTransferResult result = perform_http_transfer(request);
  ASSERT_EQ(result.ending.outcome, HttpTransferOutcome::kOk);
  EXPECT_EQ(std::string(result.response.body.begin(),
                        result.response.body.end()),
            "ssssssss");
}

// The origin host lies under .invalid, which never resolves, so the request can only succeed
// through the proxy named on the request. The same headers sent straight to the fixture's server
// must lose Proxy-Authorization.
TEST_F(HttpTransferTest, ProxyAuthorizationGoesOnlyToAProxy) {
  RecordingServer proxy;
  HttpTransferRequest request;
  request.url = "http://origin.invalid/p?q=1";
  request.headers = {{"Proxy-Authorization", "Basic dTpw"}, {"X-A", "1"}};
  request.proxy_mode = ProxyMode::kNamed;
  request.proxy = proxy.authority();
  ASSERT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kOk);
  ASSERT_EQ(proxy.requests().size(), 1u);
  const RecordedRequest at_proxy = proxy.requests().front();
  // A request to an HTTP proxy carries the full URL, query included, as its target instead of the
  // path alone.
  EXPECT_EQ(at_proxy.target, "http://origin.invalid/p?q=1");
  EXPECT_EQ(at_proxy.header("Proxy-Authorization"), "Basic dTpw");
  EXPECT_EQ(at_proxy.header("X-A"), "1");

  HttpTransferRequest direct = request_for("/d");
  direct.headers = request.headers;
  ASSERT_EQ(perform_http_transfer(direct).ending.outcome,
            HttpTransferOutcome::kOk);
  EXPECT_THAT(only_request().header_values("Proxy-Authorization"), IsEmpty());
}

// http_proxy points at a second recording server, and both spellings of no_proxy are emptied so
// that no host is exempt. The .invalid origin can then be reached only through that proxy. The
// kDirect request must go to the fixture's server with a plain path target, leaving the proxy at
// one request.
TEST_F(HttpTransferTest, EnvironmentProxyAppliesUnlessDirect) {
  RecordingServer proxy;
  setenv("http_proxy", proxy.url("").c_str(), 1);
  setenv("no_proxy", "", 1);
  setenv("NO_PROXY", "", 1);
  HttpTransferRequest request;
  request.url = "http://origin.invalid/env";
  EXPECT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kOk);
  request.url = server_.url("/direct");
  request.proxy_mode = ProxyMode::kDirect;
  EXPECT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kOk);
  // Runs before the ASSERT below, since a failing ASSERT returns from the test at once and would
  // skip it.
  test_support::neutralise_proxy_environment();
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests().front().target, "http://origin.invalid/env");
  EXPECT_EQ(only_request().target, "/direct");
}

TEST_F(HttpTransferTest, NoConnectionFails) {
  HttpTransferRequest request;
  {
    // The server lives only inside this block, just long enough to obtain a URL. Once it is gone,
    // nothing listens behind that URL, so the connection fails.
    RecordingServer gone;
    request.url = gone.url("/x");
  }
  const HttpTransferResult result = perform_http_transfer(request);
  EXPECT_EQ(result.ending.outcome, HttpTransferOutcome::kFailed);
  EXPECT_EQ(result.response.status, 0);
}

// A waiter without any toolkit: it waits with poll_sockets and, when told
// to, calls a wait off once the request has reached the server.
class ScriptedWaiter : public NetworkWaiter {
 public:
  // Keeps a reference to the server, which must outlive the waiter; cancel decides whether wait
  // may call the transfer off.
  explicit ScriptedWaiter(RecordingServer& server, bool cancel)
      : server_(server), cancel_(cancel) {}

  // The start and end calls are counted so that wait can check it runs only inside a transfer, and
  // the test can check that the calls come in pairs.
  void transfer_started() override { ++open_transfers_; }
  void transfer_ended() override { --open_transfers_; }
  WaitOutcome wait(std::span<const SocketWatch> watches, int timeout_ms,
                   std::vector<SocketWatch>& ready) override {
    EXPECT_EQ(open_transfers_, 1) << "a wait outside a transfer";
    ++waits_;
    // Once server_.arrivals() is above zero, every wait returns kCancelled without polling. Before
    // that, and always when cancel is false, it waits on the sockets through poll_sockets.
    if (cancel_ && server_.arrivals() > 0) return WaitOutcome::kCancelled;
    return poll_sockets(watches, timeout_ms, ready);
  }

  // Public so that the test can read both counters after the transfer.
  int open_transfers_ = 0;
  int waits_ = 0;

 private:
  RecordingServer& server_;
  bool cancel_;
};

// Transfers wait through the installed waiter, which may call the transfer
// off; without one they block as before. The silent server would keep a
// transfer waiting for its whole 30 s receive limit.
TEST_F(HttpTransferTest, WaitsThroughTheInstalledWaiter) {
  server_.on("/silent", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(30));
  });
  struct Case {
    const char* path;
    bool cancel;
    HttpTransferOutcome outcome;
  };
  const Case cases[] = {
      {"/answered", false, HttpTransferOutcome::kOk},
      {"/silent", true, HttpTransferOutcome::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.cancel ? " cancelled" : ""));
    ScriptedWaiter waiter(server_, c.cancel);
    // install_network_waiter returns the waiter installed before this one, which is put back after
    // the transfer so that later cases and tests see the same state.
    NetworkWaiter* const before = install_network_waiter(&waiter);
    const HttpTransferResult result = perform_http_transfer(request_for(c.path));
    install_network_waiter(before);
    EXPECT_EQ(result.ending.outcome, c.outcome);
    // At least one wait, in the cancelled case too, shows that the transfer really went through
    // this waiter.
    EXPECT_GT(waiter.waits_, 0);
    EXPECT_EQ(waiter.open_transfers_, 0) << "started and ended unpaired";
  }
}

}  // namespace
}  // namespace zelvora

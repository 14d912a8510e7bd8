// web_request against servers that misbehave: each runs on loopback over a
// raw socket, since a well-behaved HTTP library cannot send what they send.
// Whatever a server does, the routine returns (within its time-out, where
// the server stops sending), keeps its memory bounded and does not crash.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/request.h"
#include "tests/support/raw_server.h"
#include "values/value_types.h"
#include "web/web_request.h"

namespace zelvora {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test_support::RawServer;

// The proxy settings of the environment would send loopback requests
// elsewhere.
class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy",
                             "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
      ::unsetenv(name);
    }
    register_http_request_class();
  }

  // web_request with a time-out of `timeout_seconds`; `elapsed` gets how
  // long it took.
  static Bytes fetch(const Text& url, Integer timeout_seconds,
                     Clock::duration& elapsed, Integer* status = nullptr) {
    WebRequestOptions options;
    options.timeout_seconds = timeout_seconds;
    options.status = status;
    const Clock::time_point start = Clock::now();
    Bytes body = web_request(url, options);
    elapsed = Clock::now() - start;
    return body;
  }
};

// Generous: the point is that the call returned at all, not how fast.
constexpr auto kReturned = 30s;

std::string head_with_length(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

struct SilentCase {
  const char* name;
  RawServer::Behaviour behaviour;
};

// Servers that stop sending partway: the idle time-out ends the request
// and the body is empty, as for any failed request.
TEST_F(HostileServerTest, ServersThatGoQuietTimeOut) {
  const SilentCase cases[] = {
      {"trickle from the status line",
       [](RawServer& server, int socket) {
         for (char byte : head_with_length(64)) {
           if (!server.send_all(socket, std::string(1, byte)) ||
               !server.pause(3000ms)) {
             return;
           }
         }
       }},
      {"trickle in the body",
       [](RawServer& server, int socket) {
         if (!server.send_all(socket, head_with_length(64))) return;
         while (server.send_all(socket, "x") && server.pause(3000ms)) {
         }
       }},
      {"stall after the headers",
       [](RawServer& server, int socket) {
         if (server.send_all(socket, head_with_length(100))) server.pause(60s);
       }},
      {"stall before anything",
       [](RawServer& server, int) { server.pause(60s); }},
  };
  for (const SilentCase& test : cases) {
    SCOPED_TRACE(test.name);
    RawServer server(test.behaviour);
    Clock::duration elapsed{};
    const Bytes body = fetch(server.url(), 1, elapsed);
    EXPECT_TRUE(body.empty());
    EXPECT_LT(elapsed, kReturned);
  }
}

// Peak resident memory of this process in KiB.
long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(HostileServerTest, EndlessBodyStopsAtTheCapWithBoundedMemory) {
  RawServer server([](RawServer& server, int socket) {
    if (!server.send_all(socket,
                         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
      return;
    }
    const std::string chunk(1 << 16, 'a');
    while (server.send_all(socket, chunk)) {
    }
  });
  Clock::duration elapsed{};
  Integer status = -1;
  const Bytes body = fetch(server.url(), 2, elapsed, &status);
  // Past the cap the request fails: no body and no status, as for any
  // request that brought no response.
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(status, 0);
  EXPECT_LT(elapsed, 120s);
  // The cap holds 256 MiB; a body that grew without bound would pass 1 GiB.
  EXPECT_LT(peak_kib(), 1L << 20);
}

TEST_F(HostileServerTest, RedirectLoopEnds) {
  RawServer server([](RawServer& server, int socket) {
    server.send_all(socket,
                    "HTTP/1.1 302 Found\r\nLocation: /page\r\n"
                    "Content-Length: 0\r\n\r\n");
  });
  Clock::duration elapsed{};
  const Bytes body = fetch(server.url(), 2, elapsed);
  EXPECT_TRUE(body.empty());
  EXPECT_LT(elapsed, kReturned);
  EXPECT_GT(server.connections(), 1);  // it did follow, and then stopped
}

TEST_F(HostileServerTest, BrokenResponsesGiveNothing) {
  for (const char* reply :
       {"GARBAGE\r\n\r\n<li value=\"x\">", "HTTP/1.1 abc OK\r\n\r\nbody",
        "HTTP/9.9 200\r\nContent-Length: 4\r\n\r\nbody",
        "\x00\x01\x02\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nx",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx",
        "HTTP/1.1 200 OK\r\nSet-Cookie a=1\r\nContent-Length: 4\r\n\r\nbody"}) {
    SCOPED_TRACE(reply);
    const std::string bytes(reply);
    RawServer server([bytes](RawServer& server, int socket) {
      server.send_all(socket, bytes);
    });
    Clock::duration elapsed{};
    const Bytes body = fetch(server.url(), 2, elapsed);
    EXPECT_TRUE(body.empty());
    EXPECT_LT(elapsed, kReturned);
  }
}

TEST_F(HostileServerTest, LargeAndBinaryBodiesArriveWhole) {
  std::string binary;
  for (int i = 0; i < 3 * 256; ++i) binary.push_back(static_cast<char>(i));
  const std::string large(50u << 20, 'z');
  for (const std::string* content : std::vector<const std::string*>{&binary, &large}) {
    RawServer server([content](RawServer& server, int socket) {
      server.send_all(socket, head_with_length(content->size()) + *content);
    });
    Clock::duration elapsed{};
    Integer status = 0;
    const Bytes body = fetch(server.url(), 5, elapsed, &status);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(body.size(), content->size());
    EXPECT_TRUE(body == Bytes(content->begin(), content->end()));
  }
}

// The response headers and the cookies collected from them come from the
// final response alone: not from a 1xx response in front of it, a redirect
// hop, or trailers behind a chunked body.
TEST_F(HostileServerTest, OnlyTheFinalResponseGivesHeadersAndCookies) {
  const std::string final_head =
      "HTTP/1.1 200 OK\r\nSet-Cookie: late=2\r\nX-Final: 1\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // one per connection, in order
  };
  const Case cases[] = {
      {"1xx first",
       {"HTTP/1.1 103 Early Hints\r\nSet-Cookie: early=1\r\n"
        "Link: </hint>\r\n\r\n" +
        final_head + "Content-Length: 2\r\n\r\nok"}},
      {"trailers",
       {final_head + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n"
                     "Set-Cookie: trailer=3\r\nX-Trailer: t\r\n\r\n"}},
      {"redirect hop",
       {"HTTP/1.1 302 Found\r\nLocation: /next\r\nSet-Cookie: hop=1\r\n"
        "Connection: close\r\nContent-Length: 0\r\n\r\n",
        final_head + "Content-Length: 2\r\n\r\nok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    RawServer server([&c, next](RawServer& server, int socket) {
      const std::size_t reply = (*next)++;
      if (reply < c.replies.size()) server.send_all(socket, c.replies[reply]);
    });
    Text response_headers;
    Text returned_cookies;
    Integer status = 0;
    WebRequestOptions options;
    options.timeout_seconds = 5;
    options.response_headers = &response_headers;
    options.returned_cookies = &returned_cookies;
    options.status = &status;
    const Bytes body = web_request(server.url(), options);
    EXPECT_EQ(Text(body.begin(), body.end()), "ok");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(returned_cookies, "late=2");
    EXPECT_NE(response_headers.find("X-Final: 1"), Text::npos);
    for (const char* stale :
         {"early", "Link", "trailer", "X-Trailer", "hop", "HTTP/"}) {
      EXPECT_EQ(response_headers.find(stale), Text::npos) << stale;
    }
  }
}

TEST_F(HostileServerTest, MalformedSetCookieLinesAreSurvived) {
  RawServer server([](RawServer& server, int socket) {
    server.send_all(socket,
                    "HTTP/1.1 200 OK\r\n"
                    "Set-Cookie:\r\n"
                    "Set-Cookie: ;;;\r\n"
                    "Set-Cookie: =\r\n"
                    "Set-Cookie: noequals\r\n"
                    "Set-Cookie: a=1; a=2;; =deleted; b=deleted\r\n"
                    "Set-Cookie: \xA1\xA1\xD6=\xFF\x80; path=/\r\n"
                    "set-cookie:c=3\r\n"
                    "Set-Cookie: " + std::string(20000, 'k') + "\r\n"
                    "Content-Length: 4\r\n\r\nbody");
  });
  Text request_cookies = "a=0; d=4";
  Text returned_cookies;
  Text response_headers;
  WebRequestOptions options;
  options.timeout_seconds = 2;
  options.request_cookies = &request_cookies;
  options.returned_cookies = &returned_cookies;
  options.response_headers = &response_headers;
  const Bytes body = web_request(server.url(), options);
  EXPECT_EQ(Text(body.begin(), body.end()), "body");
  // The merge ran and left the same text in both variables, without the
  // deleted entries.
  EXPECT_EQ(returned_cookies, request_cookies);
  EXPECT_EQ(returned_cookies.find("=deleted"), Text::npos);
  EXPECT_NE(request_cookies.find("d=4"), Text::npos);
}

}  // namespace
}  // namespace zelvora

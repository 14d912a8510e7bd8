// How transfers end, seen through perform_http_transfer: against servers
// that fail in each way on purpose, and addresses nothing answers.
#include "platform/http/transfer_ending.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/http/transfer.h"
#include "tests/support/ports.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using ::testing::IsEmpty;

class TransferEndingTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::neutralise_proxy_environment(); }

  HttpTransferRequest request_for(const std::string& path) {
    HttpTransferRequest request;
    request.url = server_.url(path);
    return request;
  }

  test_support::RecordingServer server_;
};

// Ends the connection with a reset instead of an orderly close.
void reset_on_close(int socket) {
  const linger abort_on_close{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
}

// Each way of getting no response carries its cause; what the server sent
// before it failed is never handed out as a response.
TEST_F(TransferEndingTest, FailureCarriesItsCause) {
  using test_support::RawServer;
  using C = HttpFailureCause;
  using O = HttpTransferOutcome;
  const std::string head_of_100 =
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'x');
  const std::string chunked_head =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    RawServer::Behaviour behaviour;  // none: the address below as it is
    std::string address;             // with a behaviour: the path
    ProxyMode proxy_mode;
    std::string proxy;  // for kNamed; "refused": a port nothing listens on
    O outcome;
    C cause;
  };
  const std::string refused_port =
      test_support::loopback_authority(test_support::unused_port());
  // `n` KiB of one letter.
  const auto kibs = [](int n) { return std::string(n * 1024, 'h'); };
  const auto redirect_to = [](std::string location) {
    return [location](RawServer& server, int s) {
      server.send_all(s, "HTTP/1.1 302 Found\r\nLocation: " + location +
                             "\r\nContent-Length: 0\r\n\r\n");
    };
  };
  const auto answer_with = [](std::string headers) {
    return [headers](RawServer& server, int s) {
      server.send_all(s, "HTTP/1.1 200 OK\r\n" + headers +
                             "Content-Length: 2\r\n\r\nok");
    };
  };
  std::string many_lines;
  for (int i = 0; i < 400; ++i) {
    many_lines += "X-" + std::to_string(i) + ": " + kibs(1) + "\r\n";
  }
  // A proxy that answers CONNECT with 403.
  RawServer tunnel_refused([](RawServer& server, int s) {
    server.send_all(s, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  });
  const Case cases[] = {
      {"name_not_found", nullptr, "http://no-such-host.invalid/p",
       ProxyMode::kDirect, "", O::kFailed, C::kNameNotFound},
      {"proxy_name_not_found", nullptr, "http://www.example.com/p",
       ProxyMode::kNamed, "no-such-proxy.invalid:3128", O::kFailed,
       C::kNameNotFound},
      {"connection_refused", nullptr, "http://" + refused_port + "/p",
       ProxyMode::kDirect, "", O::kFailed, C::kConnectionRefused},
      {"proxy_refused", nullptr, "http://www.example.com/p",
       ProxyMode::kNamed, refused_port, O::kFailed, C::kConnectionRefused},
      {"closed_without_answer", [](RawServer&, int) {}, "/p",
       ProxyMode::kDirect, "", O::kFailed, C::kConnectionBroke},
      {"reset_without_answer", [](RawServer&, int s) { reset_on_close(s); },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kConnectionBroke},
      {"closed_mid_body",
       [&](RawServer& server, int s) { server.send_all(s, head_of_100); },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kConnectionBroke},
      {"reset_mid_body",
       [&](RawServer& server, int s) {
         server.send_all(s, head_of_100);
         server.pause(std::chrono::milliseconds(200));
         reset_on_close(s);
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kConnectionBroke},
      {"reset_mid_chunked_body",
       [&](RawServer& server, int s) {
         server.send_all(s, chunked_head + "5\r\nabcde\r\n");
         server.pause(std::chrono::milliseconds(200));
         reset_on_close(s);
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kConnectionBroke},
      {"no_http_answer",
       [](RawServer& server, int s) { server.send_all(s, "GARBAGE\r\n\r\n"); },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kMalformedResponse},
      {"bad_status_line",
       [](RawServer& server, int s) {
         server.send_all(s, "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kMalformedResponse},
      {"bad_chunk",
       [&](RawServer& server, int s) {
         server.send_all(s, chunked_head + "zz\r\nabc\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kMalformedResponse},
      // A redirect is valid HTTP; the transfer does not follow it to an
      // address that is not a valid http or https one.
      {"redirect_to_ftp", redirect_to("ftp://a/b"), "/p", ProxyMode::kDirect,
       "", O::kRedirectNotFollowed, C::kNone},
      {"redirect_to_file", redirect_to("file:///etc/passwd"), "/p",
       ProxyMode::kDirect, "", O::kRedirectNotFollowed, C::kNone},
      {"redirect_to_scheme_in_capitals", redirect_to("FTP://a/b"), "/p",
       ProxyMode::kDirect, "", O::kRedirectNotFollowed, C::kNone},
      {"redirect_to_no_host", redirect_to("http://"), "/p",
       ProxyMode::kDirect, "", O::kRedirectNotFollowed, C::kNone},
      {"redirect_to_a_bad_address", redirect_to("http://[bad/"), "/p",
       ProxyMode::kDirect, "", O::kRedirectNotFollowed, C::kNone},
      // A redirect followed, and then an answer that is no HTTP.
      {"no_http_answer_after_a_redirect",
       [](RawServer& server, int s) {
         server.send_all(s, server.connections() == 1
                                ? "HTTP/1.1 302 Found\r\nLocation: /q\r\n"
                                  "Content-Length: 0\r\n"
                                  "Connection: close\r\n\r\n"
                                : "GARBAGE\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kMalformedResponse},
      // The connection was made and the answer had begun, but libcurl
      // takes no header line over 100 KiB, nor over 300 KiB of them.
      {"header_line_of_1_MiB", answer_with("X-Big: " + kibs(1024) + "\r\n"),
       "/p", ProxyMode::kDirect, "", O::kHeadersTooLarge, C::kNone},
      {"status_line_of_1_MiB",
       [&](RawServer& server, int s) {
         server.send_all(s, "HTTP/1.1 200 " + kibs(1024) + "\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kHeadersTooLarge, C::kNone},
      {"header_line_of_101_KiB", answer_with("X-Big: " + kibs(101) + "\r\n"),
       "/p", ProxyMode::kDirect, "", O::kHeadersTooLarge, C::kNone},
      {"headers_of_400_KB_in_lines_of_1_KB", answer_with(many_lines), "/p",
       ProxyMode::kDirect, "", O::kHeadersTooLarge, C::kNone},
      {"header_line_of_1_MiB_after_a_redirect",
       [&](RawServer& server, int s) {
         server.send_all(s, server.connections() == 1
                                ? "HTTP/1.1 302 Found\r\nLocation: /q\r\n"
                                  "Content-Length: 0\r\n"
                                  "Connection: close\r\n\r\n"
                                : "HTTP/1.1 200 OK\r\nX-Big: " + kibs(1024) +
                                      "\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kHeadersTooLarge, C::kNone},
      // Headers just within libcurl's limits are an answer.
      {"header_lines_within_the_limits",
       answer_with("X-A: " + kibs(99) + "\r\nX-B: " + kibs(99) + "\r\n"),
       "/p", ProxyMode::kDirect, "", O::kOk, C::kNone},
      // A server that answers a TLS handshake in plain HTTP.
      {"tls_handshake_failed",
       [](RawServer& server, int s) {
         server.send_all(s, "HTTP/1.1 400 Bad Request\r\n\r\n");
       },
       "https:/p", ProxyMode::kDirect, "", O::kFailed,
       C::kSecureConnectionFailed},
      // A proxy that will not open a tunnel: no connection to the server.
      {"proxy_refused_the_tunnel", nullptr, "https://www.example.com/p",
       ProxyMode::kNamed, "tunnel", O::kFailed, C::kNoConnection},
      // TCP cannot connect to a broadcast address: not refused, just no
      // connection.
      {"network_unreachable", nullptr, "http://255.255.255.255:9/p",
       ProxyMode::kDirect, "", O::kFailed, C::kNoConnection},
      // Refused before anything goes out: the request's own fault.
      {"scheme_not_http", nullptr, "ftp://" + refused_port + "/p",
       ProxyMode::kDirect, "", O::kBadRequest, C::kNone},
      {"answered",
       [](RawServer& server, int s) {
         server.send_all(s, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kOk, C::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RawServer> server;
    HttpTransferRequest request;
    request.url = c.address;
    if (c.behaviour) {
      server.emplace(c.behaviour);
      request.url = c.address.starts_with("https:")
                        ? "https://" + server->authority() + c.address.substr(6)
                        : server->url(c.address);
    }
    request.proxy_mode = c.proxy_mode;
    request.proxy = c.proxy == "tunnel" ? tunnel_refused.authority() : c.proxy;
    request.timeouts.receive_ms = 20000;
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.ending.outcome, c.outcome);
    EXPECT_EQ(result.ending.cause, c.cause);
    if (c.outcome == O::kOk) {
      EXPECT_NE(result.response.status, 0);
    } else {
      EXPECT_EQ(result.response.status, 0);
      EXPECT_THAT(result.response.body, IsEmpty());
    }
  }
}

// A request head over 1 MiB is refused before any connection is made;
// one just within goes out.
TEST_F(TransferEndingTest, RequestTooLargeIsRefusedBeforeConnecting) {
  test_support::RawServer server([](test_support::RawServer& raw, int s) {
    raw.send_all(s, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  struct Case {
    const char* name;
    std::size_t path_bytes;
    std::size_t header_bytes;  // of one header's value
    HttpTransferOutcome outcome;
  };
  const Case cases[] = {
      {"long_address", kMaxRequestHeadBytes, 0,
       HttpTransferOutcome::kRequestTooLarge},
      {"long_header", 10, kMaxRequestHeadBytes,
       HttpTransferOutcome::kRequestTooLarge},
      {"address_and_header_of_560_KiB_each", 560 * 1024, 560 * 1024,
       HttpTransferOutcome::kRequestTooLarge},
      {"address_and_header_of_500_KB_each", 500 * 1000, 500 * 1000,
       HttpTransferOutcome::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int connections = server.connections();
    HttpTransferRequest request;
    request.url = server.url("/" + std::string(c.path_bytes, 'a'));
    if (c.header_bytes > 0) {
      request.headers = {{"Referer", std::string(c.header_bytes, 'r')}};
    }
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.ending, FetchEnding{c.outcome});
    EXPECT_EQ(server.connections(),
              connections + (c.outcome == HttpTransferOutcome::kOk ? 1 : 0));
  }
}

// The outcomes that name their reason carry no further cause.
TEST_F(TransferEndingTest, NamedOutcomesCarryNoCause) {
  server_.on("/silent", [this](const httplib::Request&, httplib::Response&) {
    server_.stall(std::chrono::seconds(30));
  });
  server_.on("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100, 'b'), "text/plain");
  });
  HttpTransferRequest silent = request_for("/silent");
  silent.timeouts.receive_ms = 500;
  HttpTransferRequest big = request_for("/big");
  big.max_body_bytes = 99;
  HttpTransferRequest bad = request_for("/x");
  bad.headers = {{"X-A", "a\r\nX-B: b"}};
  const std::pair<HttpTransferRequest, HttpTransferOutcome> cases[] = {
      {silent, HttpTransferOutcome::kTimedOut},
      {big, HttpTransferOutcome::kBodyTooLarge},
      {bad, HttpTransferOutcome::kBadRequest},
  };
  for (const auto& [request, outcome] : cases) {
    SCOPED_TRACE(request.url);
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.ending.outcome, outcome);
    EXPECT_EQ(result.ending.cause, HttpFailureCause::kNone);
  }
}

}  // namespace
}  // namespace zelvora

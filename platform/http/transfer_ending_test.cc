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
      {"redirect_to_another_scheme",
       [](RawServer& server, int s) {
         server.send_all(s, "HTTP/1.1 302 Found\r\nLocation: ftp://a/b\r\n"
                            "Content-Length: 0\r\n\r\n");
       },
       "/p", ProxyMode::kDirect, "", O::kFailed, C::kMalformedResponse},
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
      request.url = server->url(c.address);
    }
    request.proxy_mode = c.proxy_mode;
    request.proxy = c.proxy;
    request.timeouts.receive_ms = 20000;
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.cause, c.cause);
    if (c.outcome != O::kOk) {
      EXPECT_EQ(result.response.status, 0);
      EXPECT_THAT(result.response.body, IsEmpty());
    }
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
    EXPECT_EQ(result.outcome, outcome);
    EXPECT_EQ(result.cause, HttpFailureCause::kNone);
  }
}

}  // namespace
}  // namespace zelvora

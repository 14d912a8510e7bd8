#include "tests/support/ending_table.h"

#include <sys/socket.h>

#include "tests/support/ports.h"

namespace zelvora::test_support {

using namespace std::chrono_literals;

std::vector<NamedEnding> ending_table(std::chrono::milliseconds silence) {
  using C = HttpFailureCause;
  using O = HttpTransferOutcome;
  const PlaylistPage entries = numbered_playlist("book", 3);
  const std::string head_of_100 =
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'x');
  return {
      {"page_with_entries", nullptr, "", entries, {O::kOk, C::kNone, 200}},
      {"2xx_without_entries", nullptr, "", {200, 0, "<html></html>", {}},
       {O::kOk, C::kNone, 200}},
      {"status_404_no_entry", nullptr, "", {404, 0, "<html>gone</html>", {}},
       {O::kOk, C::kNone, 404}},
      {"status_500_with_entries", nullptr, "",
       {500, 0, entries.body, entries.values}, {O::kOk, C::kNone, 500}},
      {"connection_refused", nullptr, loopback_authority(unused_port()), {},
       {O::kFailed, C::kConnectionRefused}},
      {"name_not_found", nullptr, "no-such-proxy.invalid:3128", {},
       {O::kFailed, C::kNameNotFound}},
      {"closed_without_answer", [](RawServer&, int) {}, "", {},
       {O::kFailed, C::kConnectionBroke}},
      {"broke_off_mid_body",
       [head_of_100](RawServer& server, int socket) {
         server.send_all(socket, head_of_100);
         server.pause(200ms);
         reset_on_close(socket);
       },
       "", {}, {O::kFailed, C::kConnectionBroke}},
      {"no_http_answer",
       [body = entries.body](RawServer& server, int socket) {
         server.send_all(socket, "GARBAGE\r\n\r\n" + body);
       },
       "", {}, {O::kFailed, C::kMalformedResponse}},
      {"body_over_the_limit",
       [body = entries.body](RawServer& server, int socket) {
         server.send_all(socket,
                         "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n" +
                             body);
         server.pause(60s);
       },
       "", {}, {O::kBodyTooLarge, C::kNone}},
      // Each answer closes its connection, so that the loop never meets a
      // connection the server closed just as it was reused.
      {"redirect_loop",
       [](RawServer& server, int socket) {
         server.send_all(socket,
                         "HTTP/1.1 302 Found\r\nLocation: /again\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
       },
       "", {}, {O::kTooManyRedirects, C::kNone}},
      {"time_out",
       [silence](RawServer& server, int) { server.pause(silence); }, "", {},
       {O::kTimedOut, C::kNone}},
  };
}

void reset_on_close(int socket) {
  const linger abort_on_close{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
}

EndingServer::EndingServer(const NamedEnding& row) : proxy_(row.proxy) {
  if (row.behaviour) {
    raw_.emplace(row.behaviour);
    proxy_ = raw_->authority();
  } else if (proxy_.empty()) {
    server_.on_any([page = row.page](const httplib::Request&,
                                     httplib::Response& response) {
      response.status = page.status;
      response.set_content(page.body, "text/html; charset=gbk");
    });
    proxy_ = server_.authority();
  }
}

}  // namespace zelvora::test_support

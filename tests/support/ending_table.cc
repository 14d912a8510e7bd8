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
  // A redirect to `location`; the answer closes its connection.
  const auto redirect_to = [](std::string location) {
    return [location](RawServer& server, int socket) {
      server.send_all(socket, "HTTP/1.1 302 Found\r\nLocation: " + location +
                                  "\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
    };
  };
  // An answer whose header section is `headers`, then the page.
  const auto answer_with = [body = entries.body](std::string headers) {
    return [headers, body](RawServer& server, int socket) {
      server.send_all(socket, "HTTP/1.1 200 OK\r\n" + headers +
                                  "Content-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" +
                                  body);
    };
  };
  std::string many_header_lines;
  for (int i = 0; i < 400; ++i) {
    many_header_lines +=
        "X-Line-" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
  }
  return {
      {"page_with_entries", nullptr, "", entries, {{O::kOk, C::kNone}, 200}},
      {"2xx_without_entries", nullptr, "", {200, 0, "<html></html>", {}},
       {{O::kOk, C::kNone}, 200}},
      {"status_404_no_entry", nullptr, "", {404, 0, "<html>gone</html>", {}},
       {{O::kOk, C::kNone}, 404}},
      {"status_500_with_entries", nullptr, "",
       {500, 0, entries.body, entries.values}, {{O::kOk, C::kNone}, 500}},
      {"connection_refused", nullptr, loopback_authority(unused_port()), {},
       {{O::kFailed, C::kConnectionRefused}}},
      {"name_not_found", nullptr, "no-such-proxy.invalid:3128", {},
       {{O::kFailed, C::kNameNotFound}}},
      // TCP cannot connect to a broadcast address: no connection, though
      // nothing refused one.
      {"network_unreachable", nullptr, "255.255.255.255:9", {},
       {{O::kFailed, C::kNoConnection}}},
      {"closed_without_answer", [](RawServer&, int) {}, "", {},
       {{O::kFailed, C::kConnectionBroke}}},
      {"broke_off_mid_body",
       [head_of_100](RawServer& server, int socket) {
         server.send_all(socket, head_of_100);
         server.pause(200ms);
         reset_on_close(socket);
       },
       "", {}, {{O::kFailed, C::kConnectionBroke}}},
      {"no_http_answer",
       [body = entries.body](RawServer& server, int socket) {
         server.send_all(socket, "GARBAGE\r\n\r\n" + body);
       },
       "", {}, {{O::kFailed, C::kMalformedResponse}}},
      {"body_over_the_limit",
       [body = entries.body](RawServer& server, int socket) {
         server.send_all(socket,
                         "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n" +
                             body);
         server.pause(60s);
       },
       "", {}, {{O::kBodyTooLarge, C::kNone}}},
      // Each answer closes its connection, so that the loop never meets a
      // connection the server closed just as it was reused.
      {"redirect_loop",
       [](RawServer& server, int socket) {
         server.send_all(socket,
                         "HTTP/1.1 302 Found\r\nLocation: /again\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n");
       },
       "", {}, {{O::kTooManyRedirects, C::kNone}}},
      {"time_out",
       [silence](RawServer& server, int) { server.pause(silence); }, "", {},
       {{O::kTimedOut, C::kNone}}},
      // The redirect itself is valid HTTP; the tool does not follow it.
      {"redirect_to_ftp", redirect_to("ftp://www.zelvora.com/list"), "", {},
       {{O::kRedirectNotFollowed}}},
      {"redirect_to_file", redirect_to("file:///etc/passwd"), "", {},
       {{O::kRedirectNotFollowed}}},
      // The connection was made and the answer had begun.
      {"header_line_of_1_MiB",
       answer_with("X-Big: " + std::string(1 << 20, 'h') + "\r\n"), "", {},
       {{O::kHeadersTooLarge}}},
      {"headers_of_400_KB_in_lines_of_1_KB", answer_with(many_header_lines),
       "", {}, {{O::kHeadersTooLarge}}},
      // The redirect goes to https on the same server, which answers the
      // TLS handshake in plain HTTP.
      {"tls_handshake_failed",
       [](RawServer& server, int socket) {
         if (RawServer::opens_with_tls_handshake(socket)) {
           server.send_all(socket,
                           "HTTP/1.1 400 Bad Request\r\n"
                           "Content-Length: 0\r\n\r\n");
           return;
         }
         server.send_all(socket, "HTTP/1.1 302 Found\r\nLocation: https://" +
                                     server.authority() +
                                     "/\r\nContent-Length: 0\r\n"
                                     "Connection: close\r\n\r\n");
       },
       "", {}, {{O::kFailed, C::kSecureConnectionFailed}}},
      // Refused before anything is sent, and before any connection: the
      // address and the Referer header that repeats it pass 1 MiB.
      {"identifier_of_560_KiB", nullptr, "", entries,
       {{O::kRequestTooLarge}}, std::string(560 * 1024, 'a'),
       "an argument holds at most 128 KiB (MAX_ARG_STRLEN)"},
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

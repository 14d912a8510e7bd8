// The ways one fetch of a playlist page can end, each with a loopback
// server (or a dead address) that makes it end so. The window's note and
// the command line's exit status are both tested against this one table,
// so that both say the same thing for the same ending.
#ifndef ZELVORA_TESTS_SUPPORT_ENDING_TABLE_H_
#define ZELVORA_TESTS_SUPPORT_ENDING_TABLE_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/listing/playlist_values.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora::test_support {

struct NamedEnding {
  const char* name;
  // Who answers: a raw server that behaves so, else the proxy address
  // given, else a recording server with `page`.
  RawServer::Behaviour behaviour;
  std::string proxy;
  PlaylistPage page;
  // How the fetch ends; its value_count is left 0, since what is listed
  // depends on the caller (page.values when the server answered).
  ListingResult ending;
  // The identifier asked for (GBK).
  std::string identifier = "book";
  // Why the command line cannot be asked for this row; null when it can.
  const char* window_only = nullptr;
};

// Every ending: pages with and without entries behind 2xx and error
// statuses, a refused connection, an unknown host, an unreachable network,
// a connection closed unanswered or broken off mid-body, an answer that is
// no HTTP, redirects to addresses that are not followed, an answer whose
// headers are too large, a TLS handshake that fails, a body over the size
// limit, a redirect loop, an identifier too long to send and a server that
// stays silent for `silence` (longer than the receive time-out the caller
// runs with).
std::vector<NamedEnding> ending_table(std::chrono::milliseconds silence);

// Ends a raw server's connection with a reset instead of an orderly close.
void reset_on_close(int socket);

// Whoever answers `row`, on loopback for as long as this lives.
class EndingServer {
 public:
  explicit EndingServer(const NamedEnding& row);

  // The address to reach it at as the HTTP proxy.
  const std::string& proxy() const { return proxy_; }
  // Requests that reached the recording server (0 for the other rows).
  std::size_t recorded_requests() const { return server_.requests().size(); }

 private:
  RecordingServer server_;
  std::optional<RawServer> raw_;
  std::string proxy_;
};

}  // namespace zelvora::test_support

#endif  // ZELVORA_TESTS_SUPPORT_ENDING_TABLE_H_

// A stand-in for the audiobook service's playlist pages, for trying the tool
// without network access and for the whole-program tests. It listens on
// loopback and answers playlist requests in the service's mark-up for any
// identifier. Requests may come in proxy form (an absolute address in the
// request line), so the tool, started with http_proxy pointing here, reaches
// it as if it were the service.
//
//   sample_service [PORT]     PORT 0 or none picks a free port
//
// It prints "listening on 127.0.0.1:PORT" once it accepts connections.
//
// A few identifiers give fixed pages that show the edges:
//   empty     a page without entries
//   blank     an entry whose value is empty
//   zero      a zero byte in the page after the second entry
//   error     status 500 with two entries in the body
//   repeats   four entries, the first value listed three times
//   shouting  attribute names and title cells in upper and mixed case
//   slow      the normal page, three seconds late
//   many-N    N entries (at most 100000)
// Any other identifier gets twelve entries whose values name it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/sample_service/playlist_page.h"

namespace {

void answer_playlist(const httplib::Request& request,
                     httplib::Response& response) {
  const std::optional<zelvora::PlaylistPage> page =
      zelvora::sample_page_for_path(request.path);
  if (!page) {
    response.status = 404;
    response.set_content("no such page\n", "text/plain");
    return;
  }
  if (page->delay_seconds > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(page->delay_seconds));
  }
  response.status = page->status;
  response.set_content(page->body, "text/html; charset=gbk");
}

}  // namespace

int main(int argc, char** argv) {
  int port = argc > 1 ? std::atoi(argv[1]) : 0;
  httplib::Server server;
  // Origin form (/ajax/...) and proxy form (http://host/ajax/...) alike.
  server.Get(".*", answer_playlist);
  if (port <= 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "sample_service: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << "listening on 127.0.0.1:" << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

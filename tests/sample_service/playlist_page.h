// Playlist pages in the service's mark-up, made up for tests and the demo.
#ifndef ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_
#define ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_

#include <string>
#include <vector>

namespace zelvora {

struct PlaylistPage {
  int status = 200;
  int delay_seconds = 0;
  std::string body;                 // GBK bytes, as the service sends them
  std::vector<std::string> values;  // what the tool lists, in page order
};

// One track entry: `value` goes into the value attribute, `title` (GBK) into
// the title cell. Lines end with CR LF as the service writes them.
std::string playlist_entry(const std::string& value, const std::string& title);

// A whole page around `entries`.
std::string playlist_document(const std::string& entries);

// `count` entries for `identifier`, values and GBK titles by construction.
PlaylistPage numbered_playlist(const std::string& identifier, int count);

// The page the sample service sends for `identifier` (see sample_service.cc).
PlaylistPage sample_playlist_page(const std::string& identifier);

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_

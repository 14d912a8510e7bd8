// Playlist pages in the service's mark-up, made up for tests and the demo.
#ifndef ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_
#define ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_

#include <optional>
#include <string>
#include <vector>

namespace zelvora {

struct PlaylistPage {
  int status = 200;
  int delay_seconds = 0;
  std::string body;                 // GBK bytes, as the service sends them
  std::vector<std::string> values;  // what the tool lists, in page order
};

// `utf8` in GBK; unchanged when it is not UTF-8 or holds a character GBK
// lacks.
std::string gbk_of_utf8(const std::string& utf8);

// One track entry: `value` goes into the value attribute, `title` (GBK) into
// the title cell. Lines end with CR LF as the service writes them.
std::string playlist_entry(const std::string& value, const std::string& title);

// A whole page around `entries`.
std::string playlist_document(const std::string& entries);

// `count` entries for `identifier`, values and GBK titles by construction.
PlaylistPage numbered_playlist(const std::string& identifier, int count);

// The page the sample service sends for `identifier` (GBK; see
// sample_service.cc for the identifiers that give fixed pages).
PlaylistPage sample_playlist_page(const std::string& identifier);

// The page the sample service answers to a GET of `path`, the decoded
// request target: "/ajax/playlist/2/ID/SEGMENT", or the same after
// "http://host" as a proxy receives it. ID is everything between the prefix
// and the last "/", arriving as UTF-8 and written into the page as GBK,
// the service's code page (bytes that are not UTF-8 go in unchanged).
// Nothing for any other path.
std::optional<PlaylistPage> sample_page_for_path(const std::string& path);

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SAMPLE_SERVICE_PLAYLIST_PAGE_H_

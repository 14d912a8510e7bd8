/*
 * Builds the made-up GBK playlist pages that the sample service sends and that tests compare
 * against. Each page is playlist_entry output wrapped in playlist_document, and the values list is
 * filled in the same order as the entries, so it matches what the tool should list.
 * sample_playlist_page picks a fixed page by identifier or falls back to numbered_playlist.
 * sample_page_for_path cuts the identifier out of a request target and converts it to GBK before
 * choosing.
 */
#include "tests/sample_service/playlist_page.h"

#include <iconv.h>

#include <cstdlib>
#include <string_view>

#include "platform/codepage/codepage.h"

namespace zelvora {
namespace {

std::string gbk(std::u16string_view text) { return utf16_to_gbk(text); }

// Pads with leading zeros to at least three digits: 7 gives "007", 42 gives "042", and 1234 stays
// "1234".
std::string three_digits(int n) {
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// "第N集 <book> " with a full-width space inside, in GBK.
std::string chapter_title(int n) {
  return gbk(u"第") + std::to_string(n) + gbk(u"集\u3000有声读物");
}

std::string track_value(const std::string& identifier, int n) {
  return "/audio/" + identifier + "/" + three_digits(n) + ".m4a";
}

// An entry written as an older page generator did: tags, the attribute
// name and the title cell's class in upper case.
std::string shouting_entry(const std::string& value, const std::string& title) {
  return "<LI CLASS=\"TRACK\">\r\n"
         "  <INPUT TYPE=\"CHECKBOX\" VALUE=\"" + value +
         "\" NAME=\"tracks[]\" />\r\n"
         "  <DIV CLASS=\"COLUMN3 NOWRAP\">\r\n"
         "    " + title + "\r\n"
         "  </DIV>\r\n"
         "</LI>\r\n";
}

}  // namespace

// `utf8` in GBK; unchanged when it is not UTF-8 or holds a character GBK
// lacks.
std::string gbk_of_utf8(const std::string& utf8) {
  iconv_t convert = iconv_open("GBK", "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) return utf8;
  // A UTF-8 character takes at least one byte and a GBK character at most two, so twice the
  // input's size holds the whole result.
  std::string out(utf8.size() * 2 + 1, '\0');
  char* in_ptr = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t done = iconv(convert, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(convert);
  // iconv returns -1 on a sequence that is not UTF-8 or on a character GBK has no code for; the
  // input then comes back whole rather than half converted.
  if (done == static_cast<size_t>(-1)) return utf8;
  out.resize(out.size() - out_left);
  return out;
}

std::string playlist_entry(const std::string& value, const std::string& title) {
  return "<li class=\"track\">\r\n"
         "  <input type=\"checkbox\" value=\"" + value +
         "\" name=\"tracks[]\" />\r\n"
         "  <div class=\"column2\">" + gbk(u"试听") + "</div>\r\n"
         "  <div class=\"column3 nowrap\">\r\n"
         "    " + title + "\r\n"
         "  </div>\r\n"
         "</li>\r\n";
}

std::string playlist_document(const std::string& entries) {
  return "<div class=\"playlist\">\r\n<ul>\r\n" + entries + "</ul>\r\n</div>\r\n";
}

PlaylistPage numbered_playlist(const std::string& identifier, int count) {
  PlaylistPage page;
  std::string entries;
  // Each value is pushed before its entry is written, so values.back() is that entry's value and
  // values stays in page order; a count of 0 or less leaves the list empty.
  for (int n = 1; n <= count; ++n) {
    page.values.push_back(track_value(identifier, n));
    entries += playlist_entry(page.values.back(), chapter_title(n));
  }
  page.body = playlist_document(entries);
  return page;
}

PlaylistPage sample_playlist_page(const std::string& identifier) {
  if (identifier == "empty") return numbered_playlist(identifier, 0);
  if (identifier == "blank") {
    PlaylistPage page;
    page.values = {"", "/audio/blank/002.m4a"};
    page.body = playlist_document(playlist_entry("", chapter_title(1)) +
                                  playlist_entry(page.values[1], chapter_title(2)));
    return page;
  }
  if (identifier == "zero") {
    PlaylistPage page = numbered_playlist(identifier, 4);
    PlaylistPage first_two = numbered_playlist(identifier, 2);
    // The two-entry page shares its start and its first two entries with the four-entry one, so
    // its length up to "</ul>" is the offset just after the second entry. The zero byte goes
    // there, and only two values are kept because the listing stops at it.
    std::string cut = first_two.body.substr(0, first_two.body.find("</ul>"));
    page.body.insert(cut.size(), 1, '\0');
    page.values.resize(2);
    return page;
  }
  if (identifier == "error") {
    PlaylistPage page = numbered_playlist(identifier, 2);
    page.status = 500;
    return page;
  }
  if (identifier == "repeats") {
    PlaylistPage page;
    const std::string one = track_value(identifier, 1);
    const std::string two = track_value(identifier, 2);
    page.values = {one, two, one, one};
    std::string entries;
    int n = 0;
    for (const std::string& value : page.values) {
      entries += playlist_entry(value, chapter_title(++n));
    }
    page.body = playlist_document(entries);
    return page;
  }
  if (identifier == "shouting") {
    PlaylistPage page;
    // One entry in upper case, one in mixed case, one as usual.
    page.values = {track_value("SHOUTING", 1), track_value(identifier, 2),
                   track_value(identifier, 3)};
    std::string mixed = playlist_entry(page.values[1], chapter_title(2));
    // Both replacements keep the length: "value=" and "Value=" are six bytes, "column3 nowrap" and
    // "Column3 NoWrap" fourteen.
    mixed.replace(mixed.find("value="), 6, "Value=");
    mixed.replace(mixed.find("column3 nowrap"), 14, "Column3 NoWrap");
    page.body = playlist_document(
        shouting_entry(page.values[0], chapter_title(1)) + mixed +
        playlist_entry(page.values[2], chapter_title(3)));
    return page;
  }
  if (identifier == "slow") {
    PlaylistPage page = numbered_playlist(identifier, 3);
    page.delay_seconds = 3;
    return page;
  }
  if (identifier.rfind("many-", 0) == 0) {
    // atoi reads the count after "many-", and it is clamped to 0..100000. "many-abc" gives no
    // entries and "many-250000" gives 100000; the values still carry the whole identifier.
    int count = std::atoi(identifier.c_str() + 5);
    if (count < 0) count = 0;
    if (count > 100000) count = 100000;
    return numbered_playlist(identifier, count);
  }
  return numbered_playlist(identifier, 12);
}

std::optional<PlaylistPage> sample_page_for_path(const std::string& path) {
  constexpr std::string_view kPrefix = "/ajax/playlist/2/";
  size_t start = 0;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (path.rfind(scheme, 0) == 0) {
      start = path.find('/', scheme.size());
      if (start == std::string::npos) return std::nullopt;
    }
  }
  if (path.compare(start, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  const size_t id_start = start + kPrefix.size();
  const size_t last_slash = path.rfind('/');
  // The last "/" must come after the prefix: "/ajax/playlist/2/book/1" gives "book" and
  // "/ajax/playlist/2/a/b/1" gives "a/b". In "/ajax/playlist/2/book" the last "/" ends the prefix
  // itself, so it gives nothing.
  if (last_slash < id_start) return std::nullopt;
  return sample_playlist_page(
      gbk_of_utf8(path.substr(id_start, last_slash - id_start)));
}

}  // namespace zelvora

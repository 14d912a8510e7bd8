#include "tests/sample_service/playlist_page.h"

#include <cstdlib>
#include <string_view>

#include "platform/codepage.h"

namespace zelvora {
namespace {

std::string gbk(std::u16string_view text) { return utf16_to_gbk(text); }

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

}  // namespace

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
  if (identifier == "slow") {
    PlaylistPage page = numbered_playlist(identifier, 3);
    page.delay_seconds = 3;
    return page;
  }
  if (identifier.rfind("many-", 0) == 0) {
    int count = std::atoi(identifier.c_str() + 5);
    if (count < 0) count = 0;
    if (count > 100000) count = 100000;
    return numbered_playlist(identifier, count);
  }
  return numbered_playlist(identifier, 12);
}

}  // namespace zelvora

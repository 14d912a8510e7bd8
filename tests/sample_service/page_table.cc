#include "tests/sample_service/page_table.h"

#include <string>
#include <utility>

#include "platform/codepage/codepage.h"

namespace zelvora {
namespace {

PlaylistPage page_of(int status, std::vector<std::string> values,
                     const std::string& body) {
  PlaylistPage page;
  page.status = status;
  page.values = std::move(values);
  page.body = body;
  return page;
}

}  // namespace

std::vector<NamedPage> listing_page_table() {
  const std::string title = utf16_to_gbk(u"第1集");
  const std::string a = playlist_entry("/audio/a.m4a", title);
  const std::string b = playlist_entry("/audio/b.m4a", title);
  // Attribute name and title cell in other cases of letters; the pattern
  // ignores case.
  const std::string shouting =
      "<INPUT VALUE=\"/audio/C.M4A\"\r\n NAME=\"tracks[]\" />\r\n"
      "<DIV CLASS=\"COLUMN3 NOWRAP\">\r\n  X\r\n</DIV>\r\n";
  const std::string chinese = utf16_to_gbk(u"第一集.m4a");
  return {
      {"three_in_page_order", numbered_playlist("book", 3)},
      {"repeats_kept", page_of(200, {"/audio/a.m4a", "/audio/b.m4a",
                                     "/audio/a.m4a"},
                               playlist_document(a + b + a))},
      {"empty_value_is_an_empty_line", sample_playlist_page("blank")},
      {"gbk_value_unchanged",
       page_of(200, {chinese}, playlist_document(playlist_entry(chinese, title)))},
      {"any_case", page_of(200, {"/audio/a.m4a", "/audio/C.M4A"},
                           playlist_document(a + shouting))},
      {"no_entries", sample_playlist_page("empty")},
      {"stops_at_zero_byte", sample_playlist_page("zero")},
      {"error_status_still_listed", sample_playlist_page("error")},
      // A byte that is no GBK reaches the list as "?", as the expression
      // object hands it back; 0x80 is the euro sign.
      {"bytes_not_gbk",
       page_of(200, {"a?" + utf16_to_gbk(u"亃") + ".m4a", "\x80"},
               playlist_document(playlist_entry("a\xFF\x81z.m4a", title) +
                                 playlist_entry("\x80", title)))},
      {"not_a_playlist", page_of(404, {}, "<html>Not Found</html>")},
  };
}

}  // namespace zelvora

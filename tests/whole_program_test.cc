// The built zelvora program driven from outside, as a person would, against
// a recording server on loopback that stands in for the service (see
// whole_program_support.h): what each click sends and lists, and what a
// failed request leaves.
#include <gtest/gtest.h>

#include <strings.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/recording_server.h"
#include "tests/whole_program_support.h"

namespace zelvora::whole_program {
namespace {

using namespace std::chrono_literals;
using test_support::upper_escapes;

TEST_F(WholeProgramTest, ListsTheServiceValuesForTheTypedIdentifier) {
  const std::string chinese = utf16_to_gbk(u"第一集");
  PlaylistPage page = numbered_playlist("book-7", 3);
  page.body += playlist_document(playlist_entry(chinese, "x") +
                                 playlist_entry("", "y"));
  page.values.push_back(chinese);
  page.values.push_back("");
  serve(page);
  Program program(server_.authority());
  ASSERT_TRUE(program.has_window());

  program.click(kEdit2);
  program.type("stale");
  program.enter_identifier("book-7");
  program.click(kButton1);
  EXPECT_EQ(program.output_box_text(), lines(page.values));

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target,
            "http://www.zelvora.com/ajax/playlist/2/book-7/1");
  EXPECT_EQ(requests[0].header("Host"), "www.zelvora.com");
}

// The request's header lines that the tool chooses (the default block and
// any cookie), in the order they arrived.
std::vector<std::string> chosen_header_lines(
    const test_support::RecordedRequest& request) {
  std::vector<std::string> chosen;
  for (const std::string& line : request.header_lines()) {
    const std::string name = line.substr(0, line.find(':'));
    for (const char* known :
         {"Accept", "Referer", "Accept-Language", "User-Agent", "Cookie"}) {
      if (strcasecmp(name.c_str(), known) == 0) chosen.push_back(line);
    }
  }
  return chosen;
}

// One window clicked again and again, with the sample service's pages
// behind the proxy. Each row: what 编辑框1 and 编辑框3 hold, the request
// that reaches the service, and what 编辑框2 lists afterwards. Before each
// click the user types below the previous list; the click clears both.
// Rows after the first are second clicks.
TEST_F(WholeProgramTest, EachClickSendsTheDefaultRequestAndListsThePage) {
  server_.on_any([](const httplib::Request& request,
                    httplib::Response& response) {
    const std::optional<PlaylistPage> page = sample_page_for_path(request.path);
    response.status = page ? page->status : 404;
    response.set_content(page ? page->body : "", "text/html; charset=gbk");
  });
  struct Case {
    const char* name;
    std::optional<std::string> identifier;  // typed; none: as the window opened
    std::string chapter;                    // typed into 编辑框3 when not empty
    std::string wire_identifier;            // in the request line
    std::string page_identifier;            // GBK: the page the service sends
  };
  const std::string initial_text = utf16_to_gbk(u"播放页ID");
  const Case cases[] = {
      // First: 编辑框1 still holds its initial text, sent as UTF-8.
      {"initial_text", std::nullopt, "", "%E6%92%AD%E6%94%BE%E9%A1%B5ID",
       initial_text},
      {"empty_identifier", "", "", "", ""},
      {"chapter_changes_nothing_repeats_kept", "repeats", "9", "repeats",
       "repeats"},
      {"empty_value_is_an_empty_line", "blank", "", "blank", "blank"},
      {"attribute_names_in_any_case", "shouting", "", "shouting", "shouting"},
      {"zero_byte_ends_the_list", "zero", "", "zero", "zero"},
      {"error_status_still_listed", "error", "", "error", "error"},
      {"no_entries", "empty", "", "empty", "empty"},
  };
  Program program(server_.authority());
  ASSERT_TRUE(program.has_window());
  const std::string prefix = "http://www.zelvora.com/ajax/playlist/2/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.identifier) program.enter_identifier(*c.identifier);
    if (!c.chapter.empty()) program.replace_text(kEdit3, c.chapter);
    program.type_below_output("typed");
    const size_t before = server_.requests().size();
    program.click(kButton1);
    // Typed once the click is handled: it lands on a line of its own when
    // the list ends with a line break, and makes an empty list readable.
    program.type_below_output("end");

    const PlaylistPage page = sample_playlist_page(c.page_identifier);
    EXPECT_EQ(program.output_box_text(), lines(page.values) + "end");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const test_support::RecordedRequest& request = requests.back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(upper_escapes(request.target),
              prefix + c.wire_identifier + "/1");
    EXPECT_EQ(request.header("Host"), "www.zelvora.com");
    const std::vector<std::string> defaults = {
        "Accept: */*", "Referer: " + prefix + c.page_identifier + "/1",
        "Accept-Language: zh-cn",
        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"};
    EXPECT_EQ(chosen_header_lines(request), defaults);
    EXPECT_EQ(request.body, "");
  }
}

// A failed request leaves 编辑框2 empty (what was typed there before the
// click is gone), and the window takes input again afterwards: text typed
// into the box after the click is all it holds.
TEST_F(WholeProgramTest, UnreachableServiceLeavesTheBoxEmpty) {
  Program program(loopback_authority(unused_port()));
  ASSERT_TRUE(program.has_window());
  EXPECT_EQ(program.text_typed_over_a_click(), "after");
}

TEST_F(WholeProgramTest, SilentServiceLeavesTheBoxEmptyAfterTheTimeOut) {
  // Counted on arrival: the server records a request only once answered.
  auto arrived = std::make_shared<std::atomic<int>>(0);
  server_.on_any([this, arrived](const httplib::Request&,
                                 httplib::Response& response) {
    ++*arrived;
    server_.stall(60s);
    response.set_content(numbered_playlist("late", 2).body, "text/html");
  });
  Program program(server_.authority());
  ASSERT_TRUE(program.has_window());
  // "after" is queued while the program waits for the answer, and handled
  // once it gives up.
  EXPECT_EQ(program.text_typed_over_a_click(), "after");
  // The request reached the service, which was still silent when the
  // program gave up.
  EXPECT_EQ(*arrived, 1);
  EXPECT_EQ(server_.requests().size(), 0u) << "the request was answered";
}

}  // namespace
}  // namespace zelvora::whole_program

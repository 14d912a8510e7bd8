// The built zelvora program while a click fetches (see
// whole_program_support.h): the busy cursor, input held until the fetch
// ends, and the note drawn in 编辑框2 after a failed click.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/window/window_layout.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/whole_program_support.h"

namespace zelvora::whole_program {
namespace {

using namespace std::chrono_literals;

// From the click until the listing the pointer shows another cursor than
// before over the window (the toolkit's wait cursor); afterwards the same
// one as before.
TEST_F(FetchTest, BusyCursorShowsFromTheClickUntilTheListing) {
  auto gate = std::make_shared<Gate>();
  const PlaylistPage page = numbered_playlist("busy", 2);
  server_.on_any([gate, page](const httplib::Request&,
                              httplib::Response& response) {
    gate->wait();
    response.set_content(page.body, "text/html");
  });
  Program program(server_.authority());
  ASSERT_TRUE(program.has_window());
  painted_colours(program);
  std::vector<unsigned long> normal;
  ASSERT_TRUE(wait_until(
      [&] { return !(normal = cursor_over_face(program)).empty(); }, 10s));
  program.click(kButton1);
  ASSERT_TRUE(server_.wait_for_arrivals(1, 20s)) << "no request";
  std::vector<unsigned long> busy;
  EXPECT_TRUE(wait_until(
      [&] { return (busy = cursor_over_face(program)) != normal; }, 10s))
      << "no busy cursor during the fetch";
  gate->open();
  EXPECT_EQ(program.output_box_text(), lines(page.values));
  // The cursor the window had before may have been inherited from the
  // root window rather than set by the toolkit, so afterwards the busy one
  // must be gone rather than the first image be back to the pixel.
  EXPECT_TRUE(wait_until(
      [&] {
        const std::vector<unsigned long> now = cursor_over_face(program);
        return !now.empty() && now != busy;
      },
      20s))
      << "the busy cursor stayed after the command";
}

// Text typed into 编辑框1 and a second click while the first click fetches
// wait for it: the second request goes out only once the first has been
// answered, carries the newly typed identifier, and its page is listed.
TEST_F(FetchTest, InputDuringTheFetchTakesEffectAfterItInOrder) {
  auto gate = std::make_shared<Gate>();
  auto first_answered = std::make_shared<std::atomic<bool>>(false);
  auto second_after_first = std::make_shared<std::atomic<bool>>(false);
  const PlaylistPage first = numbered_playlist("first", 2);
  const PlaylistPage second = numbered_playlist("second", 3);
  server_.on_any([=](const httplib::Request& request,
                     httplib::Response& response) {
    if (request.target.find("/first/") != std::string::npos) {
      gate->wait();
      response.set_content(first.body, "text/html");
      *first_answered = true;
    } else {
      *second_after_first = first_answered->load();
      response.set_content(second.body, "text/html");
    }
  });
  Program program(server_.authority());
  ASSERT_TRUE(program.has_window());
  program.enter_identifier("first");
  const std::vector<unsigned long> before = painted_colours(program);
  program.click(kButton1);
  ASSERT_TRUE(server_.wait_for_arrivals(1, 20s)) << "no first request";
  program.enter_identifier("second");
  program.click(kButton1);
  // The window repaints after the input: the program has read it, and
  // still only one request went out.
  EXPECT_TRUE(repaint_after_uncovering(program, before).has_value())
      << "not painted during the fetch";
  EXPECT_EQ(server_.arrivals(), 1) << "input was handled inside the fetch";
  gate->open();

  EXPECT_EQ(program.output_box_text(), lines(second.values));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string prefix = "http://www.zelvora.com/ajax/playlist/2/";
  EXPECT_EQ(requests[0].target, prefix + "first/1");
  EXPECT_EQ(requests[1].target, prefix + "second/1");
  EXPECT_TRUE(*second_after_first) << "second request before the first ended";
}

// After a click that lists nothing, 编辑框2 draws a note saying why while
// its text stays empty; one typed character takes the note away. Watched in
// the box's top lines, right of where the caret and a first character go.
TEST_F(FetchTest, FailedClickDrawsItsNoteWhileTheBoxIsEmpty) {
  Program program(loopback_authority(unused_port()));  // refused
  ASSERT_TRUE(program.has_window());
  painted_colours(program);
  const ControlLayout& box = control_layout(Control::kEdit2);
  const auto note_pixels = [&] {
    const std::vector<int> area = program.client_area();
    // Inside the frame, where the first line of text goes.
    return screen_->non_white_pixels(area[0] + box.x + 30, area[1] + box.y + 4,
                                     300, 36);
  };
  EXPECT_EQ(note_pixels(), 0) << "drawn in the box before any click";
  program.click(kButton1);
  EXPECT_TRUE(wait_until([&] { return note_pixels() > 20; }, 20s))
      << "no note drawn after the failed click";
  // One character typed behind the box's text is all it then holds: the
  // note was never part of the text.
  program.type_below_output("x");
  EXPECT_TRUE(wait_until([&] { return note_pixels() == 0; }, 20s))
      << "the note stayed with text in the box: " << note_pixels();
  EXPECT_EQ(program.output_box_text(), "x");
}

}  // namespace
}  // namespace zelvora::whole_program

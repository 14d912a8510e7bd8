/*
 * Holds the table of xdotool input rows for the held-input test, prints rows and outcomes in gtest
 * failure messages, and turns a row's named points into screen coordinates taken from the window
 * layout. SlowService serves playlist pages from a recording server. After arm(), the next
 * request's handler blocks until release() or kLimit, so input can arrive while a fetch is still
 * in progress.
 */
#include "tests/support/held_input_testing.h"

#include <string_view>

#include "app/window/window_layout.h"
#include "tests/sample_service/playlist_page.h"

namespace zelvora::held_input {

// Rows whose press and release do not both land on {button} expect no fetch; the rows that type in
// a box expect none either.
const InputSequence kSequences[] = {
    {.name = "single_click",
     .fetches = 1,
     .during = "mousemove {button} ; click 1"},
    {.name = "double_click_100ms_apart",
     .fetches = 2,
     .during = "mousemove {button} ; click --repeat 2 --delay 100 1"},
    {.name = "triple_click",
     .fetches = 3,
     .during = "mousemove {button} ; click --repeat 3 --delay 100 1"},
    {.name = "five_clicks_100ms_apart",
     .fetches = 5,
     .during = "mousemove {button} ; click --repeat 5 --delay 100 1"},
    {.name = "press_drag_off_release",
     .fetches = 0,
     .during = "mousemove {button} ; mousedown 1 ; mousemove {face} ; "
               "mouseup 1"},
    {.name = "press_drag_off_and_back_release",
     .fetches = 1,
     .during = "mousemove {button} ; mousedown 1 ; mousemove {face} ; "
               "mousemove {button} ; mouseup 1"},
    {.name = "press_during_release_after",
     .fetches = 1,
     .during = "mousemove {button} ; mousedown 1",
     .after = "mouseup 1"},
    {.name = "press_during_drag_off_release_after",
     .fetches = 0,
     .during = "mousemove {button} ; mousedown 1",
     .after = "mousemove {face} ; mouseup 1"},
    {.name = "type_identifier_and_click",
     .fetches = 1,
     .during = "mousemove {edit1} ; click 1 ; key ctrl+a ; key a b c ; "
               "mousemove {button} ; click 1"},
    {.name = "double_click_word_then_type",
     .fetches = 0,
     .during = "mousemove {edit1} ; click --repeat 2 --delay 100 1 ; type Z"},
    {.name = "triple_click_then_type",
     .fetches = 0,
     .during = "mousemove {edit1} ; click --repeat 3 --delay 100 1 ; type Z"},
    // The third click comes after the double-click interval: it places the
    // caret instead of selecting the line.
    {.name = "double_click_pause_click_then_type",
     .fetches = 0,
     .during = "mousemove {edit1} ; click --repeat 2 --delay 100 1 sleep 0.7 "
               "click 1 ; type Z"},
    {.name = "drag_select_then_type",
     .fetches = 0,
     .during = "mousemove {edit1_left} ; mousedown 1 ; mousemove {edit1} ; "
               "mousemove {edit1_right} ; mouseup 1 ; type Q"},
    {.name = "key_auto_repeat_in_box",
     .fetches = 0,
     .during = "mousemove {edit1} ; click 1 ; key ctrl+a",
     .held_key = "x",
     .key_presses = 3},
    // The click comes at once after the fetch, before anything else of the
    // row: 编辑框2 must have scrolled to the end of the list first.
    {.name = "click_in_output_then_type",
     .fetches = 0,
     .during = "mousemove {edit2_top} click 1 ; type W"},
    {.name = "wheel_up_then_click_and_type",
     .fetches = 0,
     .during = "mousemove {edit2} ; click 4 ; click 4 ; click 4 ; "
               "mousemove {edit2_top} ; click 1 ; type W"},
};

// The span views the static array, so it stays valid for the whole run.
std::span<const InputSequence> input_sequences() { return kSequences; }

// gtest finds these PrintTo overloads by argument-dependent lookup when it prints a value in a
// failure message.
void PrintTo(const InputSequence& row, std::ostream* out) { *out << row.name; }

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << o.fetched.size() << " fetches [";
  for (const std::string& target : o.fetched) *out << " " << target;
  *out << " ], 编辑框1 \"" << o.edit1 << "\", 编辑框3 \"" << o.edit3
       << "\", 编辑框2 " << o.edit2.size() << " bytes";
  // Where the rows' typed letters stand in 编辑框2; its listed values hold
  // none of them.
  size_t line = 1, column = 1;
  for (const char c : o.edit2) {
    // W, Q and Z are the letters the rows type, and x is the held key.
    if (std::string_view("WQZx").find(c) != std::string_view::npos) {
      *out << " ('" << c << "' at line " << line << " column " << column << ")";
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  *out << ", 按钮1 " << (o.button_down ? "pressed" : "up") << ", "
       << o.key_presses << " key presses, " << o.double_clicks
       << " double-clicks";
}

std::string with_points(std::string commands,
                        const test_support::ScreenBox& client) {
  struct Named {
    const char* name;
    Control control;
    int right, down;  // from the control's top-left corner; -1: the middle
  };
  // Each name keeps its braces, so "{edit1}" never matches inside "{edit1_left}" and the order of
  // the entries does not matter.
  const Named points[] = {
      {"{button}", Control::kButton1, -1, -1},
      {"{edit1}", Control::kEdit1, -1, -1},
      {"{edit1_left}", Control::kEdit1, 8, 16},
      {"{edit1_right}", Control::kEdit1, 72, 16},
      {"{edit2}", Control::kEdit2, -1, -1},
      {"{edit2_top}", Control::kEdit2, 60, 30},
  };
  // Writes "X Y" as xdotool mousemove takes it: with the client area at (100, 200), the point (20,
  // 12) becomes "120 212".
  auto place = [&](const std::string& name, int x, int y) {
    const std::string at =
        std::to_string(client.x + x) + " " + std::to_string(client.y + y);
    // Each search starts again from the beginning; the loop still ends, because the replacement
    // holds only digits and a space, never the braced name.
    for (size_t found; (found = commands.find(name)) != std::string::npos;) {
      commands.replace(found, name.size(), at);
    }
  };
  for (const Named& p : points) {
    const ControlLayout& layout = control_layout(p.control);
    // A control at x 10 and 80 wide, with right -1, gives 10 + 40 = 50.
    place(p.name, layout.x + (p.right < 0 ? layout.width / 2 : p.right),
          layout.y + (p.down < 0 ? layout.height / 2 : p.down));
  }
  // {face} is a fixed point of the client area, not taken from any control.
  place("{face}", 20, 12);
  return commands;
}

SlowService::SlowService() {
  server_.on_any(
      [this](const httplib::Request& request, httplib::Response& response) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Clearing armed_ under the lock lets only the first request after arm() wait;
          // concurrent and later ones pass straight through.
          if (armed_) {
            armed_ = false;
            // The mutex is released while waiting; the predicate is checked first, so a release()
            // that came before the request means no wait at all.
            released_.wait_for(lock, kLimit, [this] { return !holding_; });
          }
        }
        // Takes the next-to-last path segment: "/list/abc/page" becomes "/list/abc", then "abc". A
        // target without '/' is kept whole.
        std::string id = request.target;
        id = id.substr(0, id.rfind('/'));
        id = id.substr(id.rfind('/') + 1);
        response.set_content(numbered_playlist(id, 40).body, "text/html");
      });
}

void SlowService::arm() {
  std::lock_guard<std::mutex> lock(mutex_);
  // holding_ stays true until release(), even after the armed request has begun to wait.
  armed_ = holding_ = true;
}

void SlowService::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
  }
  // Notified after the lock is dropped; the waiter's predicate reads holding_, so a notification
  // that comes before the wait starts is not lost.
  released_.notify_all();
}

}  // namespace zelvora::held_input

// The built zelvora program's window as the window manager sees it (see
// whole_program_support.h): its frame, the actions it allows, its icon, and
// a close that ends the program with status 0, also while a click fetches.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/window_layout.h"
#include "tests/whole_program_support.h"

namespace zelvora::whole_program {
namespace {

using namespace std::chrono_literals;

// Makes the program's window the active one and waits until it is, so that
// keys sent next reach it, not the window that was active before; on a busy
// machine the window manager may take a while.
void activate(Program& program) {
  shell("timeout 30 xdotool windowactivate --sync " + program.window() +
        " >/dev/null 2>&1");
}

// While the fetch waits on a silent service, or on one that sends a byte
// every two seconds for longer than the 15 s time-out (a limit on silence,
// so it never fires), the window repaints what a covering window had
// hidden, and a close request ends the program with status 0 long before
// the fetch could end by itself.
TEST_F(FetchTest, WindowStaysPaintedAndClosesAtOnceDuringTheFetch) {
  struct Case {
    const char* name;
    bool dripping;
    bool close_by_keys;  // Alt+F4; otherwise the window manager's close
    bool click_again;    // a second click, held until the first ends
  };
  const Case cases[] = {{"silent_click_again_alt_f4", false, true, true},
                        {"dripping_close_request", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dripped = std::make_shared<std::atomic<int>>(0);
    server_.on_any([this, c, dripped](const httplib::Request&,
                                      httplib::Response& response) {
      if (!c.dripping) {
        server_.stall(60s);
        return;
      }
      response.set_chunked_content_provider(
          "text/html", [this, dripped](size_t, httplib::DataSink& sink) {
            server_.stall(2s);
            if (!sink.write("x", 1)) return false;
            ++*dripped;
            return true;
          });
    });
    const int arrivals = server_.arrivals();
    Program program(server_.authority());
    ASSERT_TRUE(program.has_window());
    const std::vector<unsigned long> before = painted_colours(program);
    program.click(kButton1);
    ASSERT_TRUE(server_.wait_for_arrivals(arrivals + 1, 20s)) << "no request";
    if (c.dripping) {
      // Nine bytes two seconds apart: past the 15 s time-out.
      ASSERT_TRUE(wait_until([&] { return *dripped >= 9; }, 60s));
    }
    const auto repaint = repaint_after_uncovering(program, before);
    ASSERT_TRUE(repaint.has_value()) << "not painted during the fetch";
    RecordProperty(std::string(c.name) + "_repaint_ms",
                   static_cast<int>(repaint->count()));

    // The second click comes before the close: its command runs first,
    // and its fetch is called off at once as well.
    if (c.click_again) program.click(kButton1);
    const auto closed_at = Clock::now();
    if (c.close_by_keys) {
      activate(program);
      shell("xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1");
    } else {
      screen_->request_close(program.window());
    }
    // The fetch alone would last at least 15 s more.
    const std::optional<int> status = program.child().wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    RecordProperty(std::string(c.name) + "_close_to_exit_ms",
                   static_cast<int>(std::chrono::duration_cast<
                                        std::chrono::milliseconds>(
                                        Clock::now() - closed_at)
                                        .count()));
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

class OtherScreenTest : public WholeProgramTest {
 protected:
  std::string screen_size() const override { return "1024x768"; }
};

TEST_F(OtherScreenTest, FrameIsCentredWithTheIconAndClosingEndsWithStatusZero) {
  Program program(loopback_authority(unused_port()));
  ASSERT_TRUE(program.has_window());
  const std::vector<int> expected = {(1024 - kWindowOuterWidth) / 2,
                                     (768 - kWindowOuterHeight) / 2,
                                     kWindowOuterWidth, kWindowOuterHeight};
  // The window manager frames the window shortly after it is mapped.
  std::vector<int> frame;
  wait_until([&] { return (frame = program.frame()) == expected; }, 20s, 50ms);
  EXPECT_EQ(frame, expected) << "left, top, width, height";
  // What the window manager lets the user do with it: move, minimise and
  // close, but neither resize nor maximise. Each action name is looked up
  // with the comma after it, which the last one gets too.
  std::string actions =
      shell("xprop -id " + program.window() + " _NET_WM_ALLOWED_ACTIONS");
  while (!actions.empty() && std::isspace(static_cast<unsigned char>(
                                 actions.back()))) {
    actions.pop_back();
  }
  actions += ",";
  const std::pair<const char*, bool> allowed[] = {
      {"_NET_WM_ACTION_MOVE,", true},      {"_NET_WM_ACTION_MINIMIZE,", true},
      {"_NET_WM_ACTION_CLOSE,", true},     {"_NET_WM_ACTION_RESIZE,", false},
      {"_NET_WM_ACTION_MAXIMIZE_HORZ,", false},
      {"_NET_WM_ACTION_MAXIMIZE_VERT,", false},
  };
  for (const auto& [action, expected_allowed] : allowed) {
    EXPECT_EQ(actions.find(action) != std::string::npos, expected_allowed)
        << action << " in " << actions;
  }
  // The icon built into the program is the window's, in every size it
  // ships, so that the window manager need not scale one image. (xprop
  // reads the whole property only when told it may be long.)
  const std::string icon = shell("xprop -len 100000000 -id " +
                                 program.window() + " _NET_WM_ICON");
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string image = "Icon (" + std::to_string(size) + " x " +
                              std::to_string(size) + ")";
    EXPECT_NE(icon.find(image), std::string::npos) << image;
  }

  activate(program);
  shell("xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1");
  const std::optional<int> status = program.child().wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running after alt+F4";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace zelvora::whole_program

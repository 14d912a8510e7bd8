// The built zelvora on a real Wayland compositor: weston with its headless
// back-end in a private session (tests/support/wayland_session.h), with no
// X display anywhere in the program's environment, and its proxy pointing
// at a recording server on loopback that stands in for the service.
//
// The headless back-end has no input devices, and Wayland lets no client
// type into another's window, so the test reaches the window as assistive
// technology does, through the accessibility tree the program itself
// exposes (tests/support/accessible_tree.h): it reads the client area and
// the controls' rectangles from the program, writes the identifier, presses
// 按钮1 and reads 编辑框2. The compositor itself closes the window, with the
// event its close button sends (PrivateWaylandSession::close_windows). The
// tests skip when weston, its headers, dbus-daemon or the accessibility bus
// is missing (scripts/common.sh installs them).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/window/window_layout.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/ports.h"
#include "tests/support/recording_server.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_session.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::Accessible;
using test_support::AccessibilityBus;
using test_support::ChildProcess;
using test_support::environment;
using test_support::have_program;
using test_support::loopback_authority;
using test_support::unused_port;
using test_support::PrivateWaylandSession;
using test_support::RecordingServer;
using test_support::ScreenBox;
using test_support::wait_until;

// Left, top, width and height, as failure messages show them.
std::vector<int> box(const std::optional<ScreenBox>& b) {
  if (!b) return {};
  return {b->x, b->y, b->width, b->height};
}

std::vector<int> box(const ControlLayout& layout) {
  return {layout.x, layout.y, layout.width, layout.height};
}

// The zelvora program started as a Wayland desktop starts it: WAYLAND_DISPLAY
// (with the session's runtime folder and bus) and no DISPLAY, nor any
// platform chosen for it; its proxy at `proxy` (host:port). The toolkit is
// told to expose its accessibility tree even though no screen reader runs.
class Program {
 public:
  explicit Program(const std::string& proxy) {
    std::vector<std::string> drop = {"DISPLAY", "QT_QPA_PLATFORM",
                                     "XDG_SESSION_TYPE", "WAYLAND_SOCKET"};
    drop.insert(drop.end(), std::begin(test_support::kProxyVariables),
                std::end(test_support::kProxyVariables));
    test_support::ChildStreams streams;
    streams.null_input = true;
    streams.keep_output = true;
    const std::vector<std::string> add = {
        "http_proxy=http://" + proxy, "no_proxy=",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
    child_ = ChildProcess({ZELVORA_PROGRAM}, environment(drop, add), streams);
  }

  ChildProcess& child() { return child_; }

  // What the program wrote to stderr so far, for failure messages.
  std::string said() const { return "the program said: " + child_.err(); }

 private:
  ChildProcess child_;
};

class WaylandProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : test_support::kWaylandSessionPrograms) {
      if (!have_program(program)) {
        GTEST_SKIP() << program << " is missing; scripts/test installs it";
      }
    }
    if (!PrivateWaylandSession::can_close_windows()) {
      GTEST_SKIP() << "weston's headers (libweston-N-dev) are missing; "
                      "scripts/test installs them";
    }
    session_.emplace("1024x768");
    ASSERT_TRUE(session_->ready()) << session_->error();
    accessibility_.emplace();
    if (!accessibility_->connected()) {
      GTEST_SKIP() << accessibility_->error()
                   << "; scripts/test installs at-spi2-core";
    }
  }

  // Waits until the program's window and its four controls are in the
  // accessibility tree; the controls by the rectangle each stands in.
  std::map<Control, Accessible> window_controls(Program& program) {
    std::map<Control, Accessible> found;
    wait_until(
        [&] {
          // A program that ended will not join.
          if (program.child().wait_for_exit(0ms)) return true;
          const std::optional<Accessible> application =
              accessibility_->application(program.child().pid());
          if (!application) return false;
          const std::vector<Accessible> windows =
              accessibility_->children(*application);
          if (windows.empty()) return false;
          window_ = windows.front();
          found.clear();
          for (const Accessible& child : accessibility_->children(*window_)) {
            const std::vector<int> place = box(accessibility_->extents(child));
            for (const ControlLayout& layout : kControlLayouts) {
              if (place == box(layout)) found[layout.control] = child;
            }
          }
          return found.size() == std::size(kControlLayouts);
        },
        60s, 100ms);
    return found;
  }

  std::optional<PrivateWaylandSession> session_;
  std::optional<AccessibilityBus> accessibility_;
  std::optional<Accessible> window_;
  RecordingServer server_;
};

// Started with no X display, the program shows its window on Wayland with
// the whole client area the controls fill, each control at its full size
// and place, a click lists the service's values, and closing the window
// ends the program with status 0.
TEST_F(WaylandProgramTest, WindowHasTheWholeClientAreaAndAClickLists) {
  const PlaylistPage page = numbered_playlist("book-7", 3);
  server_.on_any([page](const httplib::Request&, httplib::Response& response) {
    response.status = page.status;
    response.set_content(page.body, "text/html; charset=gbk");
  });
  Program program(server_.authority());
  ASSERT_TRUE(program.child().started());
  std::map<Control, Accessible> controls = window_controls(program);
  ASSERT_TRUE(window_.has_value())
      << "the window never joined the accessibility tree; " << program.said();
  // Every control at its full size and place in the client area.
  for (const ControlLayout& layout : kControlLayouts) {
    EXPECT_TRUE(controls.contains(layout.control))
        << layout.name << " is not at " << layout.x << "," << layout.y << " "
        << layout.width << "x" << layout.height << "; " << program.said();
  }
  // The client area, as the program reports it once the compositor has
  // configured the window.
  const std::vector<int> client = {0, 0, kClientWidth, kClientHeight};
  std::vector<int> seen;
  wait_until([&] { return (seen = box(accessibility_->extents(*window_))) ==
                          client; },
             20s, 100ms);
  EXPECT_EQ(seen, client) << "left, top, width, height";
  ASSERT_EQ(controls.size(), std::size(kControlLayouts));

  ASSERT_TRUE(
      accessibility_->set_text(controls.at(Control::kEdit1), "book-7"));
  ASSERT_TRUE(accessibility_->act(controls.at(Control::kButton1), "Press"));
  std::string expected;
  for (const std::string& value : page.values) expected += value + "\n";
  std::optional<std::string> listed;
  wait_until(
      [&] {
        listed = accessibility_->text(controls.at(Control::kEdit2));
        return listed == expected;
      },
      40s, 100ms);
  EXPECT_EQ(listed, expected) << program.said();
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target,
            "http://www.zelvora.com/ajax/playlist/2/book-7/1");
  ASSERT_FALSE(program.child().wait_for_exit(0ms).has_value())
      << "the program ended; " << program.said();

  // The compositor is asked again while the program runs. The module closes
  // the windows it finds in weston's layers, and on a busy machine a single
  // request once left the program running for a minute; what is judged is
  // that a close the window receives ends the program with status 0.
  std::optional<int> status;
  int close_requests = 0;
  for (auto waited = 0s; !status && waited < 60s; waited += 5s) {
    ASSERT_TRUE(session_->close_windows());
    ++close_requests;
    status = program.child().wait_for_exit(5s);
  }
  ASSERT_TRUE(status.has_value())
      << "still running after " << close_requests
      << " requests to close its window; " << program.said();
  ASSERT_TRUE(WIFEXITED(*status))
      << "ended by signal " << WTERMSIG(*status) << "; " << program.said();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.said();
}

// The toplevel as the compositor knows it once the program has shown it;
// nothing when none with the window's title came within a minute.
std::optional<PrivateWaylandSession::Toplevel> shown_toplevel(
    const PrivateWaylandSession& session, Program& program) {
  std::optional<PrivateWaylandSession::Toplevel> found;
  wait_until(
      [&] {
        if (program.child().wait_for_exit(0ms)) return true;
        const auto toplevels = session.toplevels(20s);
        if (!toplevels) return false;
        for (const PrivateWaylandSession::Toplevel& t : *toplevels) {
          if (t.title == kWindowTitle && t.width > 0) found = t;
        }
        return found.has_value();
      },
      60s, 100ms);
  return found;
}

// The compositor is told that the window cannot be resized, so that it
// offers no way to maximise it: its smallest and largest sizes agree, and
// hold at least the client area. It is not maximised.
TEST_F(WaylandProgramTest, CompositorKnowsTheWindowCannotBeMaximised) {
  Program program(loopback_authority(unused_port()));
  ASSERT_TRUE(program.child().started());
  const auto toplevel = shown_toplevel(*session_, program);
  ASSERT_TRUE(toplevel.has_value())
      << "the compositor never showed the window; " << program.said();
  EXPECT_EQ(std::vector<int>({toplevel->min_width, toplevel->min_height}),
            std::vector<int>({toplevel->max_width, toplevel->max_height}))
      << "smallest and largest size";
  EXPECT_GE(toplevel->min_width, kClientWidth);
  EXPECT_GE(toplevel->min_height, kClientHeight);
  EXPECT_FALSE(toplevel->maximized);
}

// A window that goes without a close, because the compositor dropped the
// program's connection with it, ends the program at once with status 0,
// and without a word.
TEST_F(WaylandProgramTest, WindowGoneWithTheConnectionEndsWithStatusZero) {
  Program program(loopback_authority(unused_port()));
  ASSERT_TRUE(program.child().started());
  ASSERT_TRUE(shown_toplevel(*session_, program).has_value())
      << "the compositor never showed the window; " << program.said();
  const auto dropped_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_->disconnect_a_client());
  const std::optional<int> status = program.child().wait_for_exit(60s);
  const auto took = std::chrono::steady_clock::now() - dropped_at;
  ASSERT_TRUE(status.has_value())
      << "still running a minute after its connection was dropped; "
      << program.said();
  ASSERT_TRUE(WIFEXITED(*status))
      << "ended by signal " << WTERMSIG(*status) << "; " << program.said();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.said();
  EXPECT_LE(took, test_support::kAtOnce);
  EXPECT_EQ(program.child().err(), "");
}

}  // namespace
}  // namespace zelvora

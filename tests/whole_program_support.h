// Test support for the whole-program tests: the built zelvora on a private
// X server, driven from outside as a person would (xdotool types and clicks,
// 编辑框2 is read back through the clipboard), the fixtures that start it
// against a recording server, and a connection of the test's own that
// watches the screen.
#ifndef ZELVORA_TESTS_WHOLE_PROGRAM_SUPPORT_H_
#define ZELVORA_TESTS_WHOLE_PROGRAM_SUPPORT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/window/window_layout.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/child_process.h"
#include "tests/support/ports.h"
#include "tests/support/recording_server.h"
#include "tests/support/wait.h"
#include "tests/support/x_server.h"

// Xlib's connection, declared here so that Xlib's macros (Success, None,
// Status...) stay out of the tests.
struct _XDisplay;

namespace zelvora::whole_program {

using Clock = std::chrono::steady_clock;
// The test support every whole-program test file uses: an address where
// nothing listens, and waiting on a condition.
using test_support::kAtOnce;
using test_support::loopback_authority;
using test_support::unused_port;
using test_support::wait_until;

// A point in the client area.
struct Point {
  int x, y;
};

// The point `right` and `down` from the top-left corner of `control`, as
// the window lays it out.
constexpr Point in_control(Control control, int right, int down) {
  const ControlLayout& layout = control_layout(control);
  return {layout.x + right, layout.y + down};
}

// The middle of `control`.
constexpr Point middle_of(Control control) {
  const ControlLayout& layout = control_layout(control);
  return in_control(control, layout.width / 2, layout.height / 2);
}

inline constexpr Point kEdit1 = middle_of(Control::kEdit1);
inline constexpr Point kEdit3 = middle_of(Control::kEdit3);
inline constexpr Point kButton1 = middle_of(Control::kButton1);
// Low in 编辑框2, below the lines the tests list.
inline constexpr Point kEdit2 = in_control(Control::kEdit2, 244, 228);

// Runs `command` with the shell and returns what it printed.
std::string shell(const std::string& command);

// What 编辑框2 shows for `values` once copied: one line each, ended.
std::string lines(const std::vector<std::string>& values);

// How a Program starts besides its proxy.
struct ProgramSettings {
  // Variables set for it ("NAME=value"), and variables taken away besides
  // the proxy and platform ones.
  std::vector<std::string> environment;
  std::vector<std::string> unset;
  // Keeps what it writes to stdout and stderr, for ChildProcess::err().
  bool keep_output = false;
};

// The zelvora program on the private X server, started with its proxy at
// `proxy` (host:port) and every other proxy setting taken away, as well as
// a Wayland display or a platform of the session the tests run in.
class Program {
 public:
  // Starts the program and waits (up to a minute) for its window.
  explicit Program(const std::string& proxy, ProgramSettings settings = {});

  bool has_window() const { return !window_.empty(); }
  const std::string& window() const { return window_; }
  test_support::ChildProcess& child() { return child_; }

  void hover(Point at);
  void click(Point at);
  void keys(const std::string& keys);
  void type(const std::string& text);

  // Replaces the text of the small box at `box` as a person would: select
  // all, delete, type (ASCII only).
  void replace_text(Point box, const std::string& text);
  void enter_identifier(const std::string& text) { replace_text(kEdit1, text); }

  // Types `text` at the end of 编辑框2, after whatever it holds.
  void type_below_output(const std::string& text);

  // 编辑框2's text, copied with ctrl+a ctrl+c and read from the clipboard,
  // back in GBK. Waits while the program is busy (the copy happens once it
  // returns to its loop); nullopt when it never copied.
  std::optional<std::string> output_box_text();

  // Types "stale" into 编辑框2, clicks 按钮1 and at once types "after"
  // into 编辑框2; returns what 编辑框2 holds once the program has handled
  // it all.
  std::optional<std::string> text_typed_over_a_click();

  // The client area on the screen: left, top, width, height (zeros when
  // it cannot be read).
  std::vector<int> client_area();

  // The outer frame: left, top, width, height (from the window manager's
  // frame extents around the client area); empty until it is framed.
  std::vector<int> frame();

 private:
  void xdotool(const std::string& arguments);

  test_support::ChildProcess child_;
  std::string window_;
};

// Starts a private X server with a window manager for each test, so that
// other window tests running at the same time on the shared display cannot
// cover the window or take the keyboard focus. Skips when Xvfb, openbox,
// xdotool, xclip, xprop or xwininfo is missing (scripts/common.sh installs
// them).
class WholeProgramTest : public testing::Test {
 protected:
  void SetUp() override;

  virtual std::string screen_size() const { return "1280x1024"; }

  // Answers every request with `page`.
  void serve(const PlaylistPage& page);

  test_support::RecordingServer server_;
  std::optional<test_support::PrivateXServer> session_;
};

// A connection of the test's own to the private X server: screen pixels,
// the pointer's cursor, a covering window and the window manager's close.
class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Whether the connection is open and the server has XFixes.
  bool open() const { return display_ != nullptr && has_xfixes_; }

  // The colour of the screen pixel at x, y as 0xRRGGBB.
  unsigned long pixel(int x, int y);

  // How many screen pixels of the rectangle are not white; -1 when they
  // cannot be read.
  int non_white_pixels(int x, int y, int width, int height);

  // The cursor the pointer shows now: its size, hot spot and pixels.
  std::vector<unsigned long> cursor();

  // Maps a black window that no window manager moves over the rectangle;
  // returns its X identifier.
  unsigned long cover(int x, int y, int width, int height);
  void uncover(unsigned long window);

  // Asks the window manager to close `window`, as a taskbar or the frame's
  // close button does.
  void request_close(const std::string& window);

  // Has the X server close the connection of the client that made
  // `window`, as xkill does: the client loses its display with its windows.
  void kill_client(const std::string& window);

 private:
  _XDisplay* display_;
  bool has_xfixes_ = false;
};

// Where a responder waits until the test opens it (at most a minute).
class Gate {
 public:
  void open();
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Client-area points whose colours only a repaint brings back: the face
// left of 编辑框1, the inside of 编辑框1 left of its text, and the inside of
// the empty 编辑框2.
inline constexpr Point kFace{20, 12};
inline constexpr Point kPaintedPoints[] = {kFace, {76, 40}, {244, 380}};
inline constexpr unsigned long kBlack = 0x000000;
inline constexpr unsigned long kWhite = 0xFFFFFF;

// The whole-program fixture with a Screen to watch the window while a
// click fetches.
class FetchTest : public WholeProgramTest {
 protected:
  void SetUp() override;

  // The colours of kPaintedPoints now.
  std::vector<unsigned long> colours(Program& program);

  // The colours of kPaintedPoints once the window shows its empty, white
  // 编辑框2.
  std::vector<unsigned long> painted_colours(Program& program);

  // Covers the client area with a black window, takes it away and waits
  // until the window has painted `expected` again. Returns how long that
  // took, or nothing when it never did.
  std::optional<std::chrono::milliseconds> repaint_after_uncovering(
      Program& program, const std::vector<unsigned long>& expected);

  // The cursor over the window's face.
  std::vector<unsigned long> cursor_over_face(Program& program);

  std::optional<Screen> screen_;
};

}  // namespace zelvora::whole_program

#endif  // ZELVORA_TESTS_WHOLE_PROGRAM_SUPPORT_H_

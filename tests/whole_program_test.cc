// The built zelvora program driven from outside, as a person would: it runs
// on an X server of its own (Xvfb with openbox) with its proxy pointing at a
// recording server on loopback that stands in for the service; xdotool types
// and clicks, and 编辑框2 is read back through the clipboard.
//
// Every test starts a private X server, so that other window tests running
// at the same time on the shared display cannot cover the window or take
// the keyboard focus. The tests skip when Xvfb, openbox, xdotool or xclip is
// missing (scripts/common.sh installs them).
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window_icon.h"
#include "app/window_layout.h"
#include "platform/codepage/codepage.h"
#include "tests/sample_service/playlist_page.h"
#include "tests/support/child_process.h"
#include "tests/support/ports.h"
#include "tests/support/recording_server.h"
#include "tests/support/wait.h"
#include "tests/support/window_view.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (Success, None, Status...) would clash with the
// headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
using test_support::environment;
using test_support::have_program;
using test_support::loopback_authority;
using test_support::PrivateXServer;
using test_support::RecordingServer;
using test_support::unused_port;
using test_support::upper_escapes;
using test_support::wait_until;

// What the clipboard holds before 编辑框2 is copied into it.
constexpr const char* kSentinel = "clipboard-not-yet-copied";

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

constexpr Point kEdit1 = middle_of(Control::kEdit1);
constexpr Point kEdit3 = middle_of(Control::kEdit3);
constexpr Point kButton1 = middle_of(Control::kButton1);
// Low in 编辑框2, below the lines the tests list.
constexpr Point kEdit2 = in_control(Control::kEdit2, 244, 228);

// Runs `command` with the shell and returns what it printed.
std::string shell(const std::string& command) {
  return test_support::run_shell(command).out;
}

// ---- the program and its window ----

// The variables the program's start would take over the private X server:
// every proxy setting, and a Wayland display or a platform of the session
// the tests run in.
std::vector<std::string> dropped_variables() {
  std::vector<std::string> dropped = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                      "QT_QPA_PLATFORM"};
  dropped.insert(dropped.end(), std::begin(test_support::kProxyVariables),
                 std::end(test_support::kProxyVariables));
  return dropped;
}

// The zelvora program on the private X server, started with its proxy at
// `proxy` (host:port) and every other proxy setting taken away.
class Program {
 public:
  explicit Program(const std::string& proxy)
      : child_({ZELVORA_PROGRAM},
               environment(dropped_variables(),
                           {"http_proxy=http://" + proxy, "no_proxy="})) {
    // Polling: `xdotool search --sync` was seen to hang.
    wait_until(
        [this] {
          if (!child_.started()) return true;
          const std::string found = shell(
              "xdotool search --all --onlyvisible --pid " +
              std::to_string(child_.pid()) + " --name '" + kWindowTitle +
              "' 2>/dev/null");
          window_ = found.substr(0, found.find('\n'));
          return !window_.empty();
        },
        60s, 50ms);
  }

  bool has_window() const { return !window_.empty(); }
  const std::string& window() const { return window_; }
  ChildProcess& child() { return child_; }

  void hover(Point at) {
    xdotool("mousemove --window " + window_ + " " + std::to_string(at.x) +
            " " + std::to_string(at.y));
  }
  void click(Point at) {
    hover(at);
    xdotool("click 1");
  }
  void keys(const std::string& keys) { xdotool("key --clearmodifiers " + keys); }
  void type(const std::string& text) { xdotool("type '" + text + "'"); }

  // Replaces the text of the small box at `box` as a person would: select
  // all, delete, type (ASCII only).
  void replace_text(Point box, const std::string& text) {
    click(box);
    keys("ctrl+a BackSpace");
    if (!text.empty()) type(text);
  }
  void enter_identifier(const std::string& text) { replace_text(kEdit1, text); }

  // Types `text` at the end of 编辑框2, after whatever it holds.
  void type_below_output(const std::string& text) {
    click(kEdit2);
    keys("ctrl+End");
    type(text);
  }

  // 编辑框2's text, copied with ctrl+a ctrl+c and read from the clipboard,
  // back in GBK. Waits while the program is busy (the copy happens once it
  // returns to its loop); nullopt when it never copied.
  std::optional<std::string> output_box_text() {
    shell(std::string("printf %s ") + kSentinel +
          " | xclip -selection clipboard -i >/dev/null 2>&1");
    click(kEdit2);
    keys("ctrl+a ctrl+c");
    std::string copied;
    if (!wait_until(
            [&] {
              copied = shell("xclip -o -selection clipboard 2>/dev/null");
              return !copied.empty() && copied != kSentinel;
            },
            40s, 100ms)) {
      return std::nullopt;
    }
    return gbk_of_utf8(copied);
  }

  // Types "stale" into 编辑框2, clicks 按钮1 and at once types "after"
  // into 编辑框2; returns what 编辑框2 holds once the program has handled
  // it all.
  std::optional<std::string> text_typed_over_a_click() {
    click(kEdit2);
    type("stale");
    click(kButton1);
    click(kEdit2);
    type("after");
    return output_box_text();
  }

  // The client area on the screen: left, top, width, height (zeros when
  // it cannot be read).
  std::vector<int> client_area() {
    const std::optional<test_support::ScreenBox> area =
        test_support::client_area(window_);
    if (!area) return {0, 0, 0, 0};
    return {area->x, area->y, area->width, area->height};
  }

  // The outer frame: left, top, width, height (from the window manager's
  // frame extents around the client area); empty until it is framed.
  std::vector<int> frame() {
    const std::optional<test_support::WindowView> view =
        test_support::window_view(window_);
    if (!view) return {};
    const test_support::ScreenBox outer = view->outer();
    return {outer.x, outer.y, outer.width, outer.height};
  }

 private:
  void xdotool(const std::string& arguments) {
    shell("xdotool " + arguments + " >/dev/null 2>&1");
  }

  ChildProcess child_;
  std::string window_;
};

// What 编辑框2 shows for `values` once copied: one line each, ended.
std::string lines(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += value + "\n";
  return text;
}

class WholeProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xclip", "xprop",
                             "xwininfo"}) {
      if (!have_program(tool)) {
        GTEST_SKIP() << tool << " is missing; scripts/test installs it";
      }
    }
    session_.emplace(screen_size());
    ASSERT_TRUE(session_->ready()) << session_->error();
  }

  virtual std::string screen_size() const { return "1280x1024"; }

  void serve(const PlaylistPage& page) {
    server_.on_any([page](const httplib::Request&, httplib::Response& response) {
      response.status = page.status;
      response.set_content(page.body, "text/html; charset=gbk");
    });
  }

  RecordingServer server_;
  std::optional<PrivateXServer> session_;
};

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

// ---- watching the screen ----

// A connection of the test's own to the private X server: screen pixels,
// the pointer's cursor, a covering window and the window manager's close.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) {
      int event_base = 0, error_base = 0;
      has_xfixes_ = XFixesQueryExtension(display_, &event_base, &error_base);
    }
  }
  ~Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool open() const { return display_ != nullptr && has_xfixes_; }

  // The colour of the screen pixel at x, y as 0xRRGGBB.
  unsigned long pixel(int x, int y) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1,
                              1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }

  // How many screen pixels of the rectangle are not white; -1 when they
  // cannot be read.
  int non_white_pixels(int x, int y, int width, int height) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y,
                              width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int count = 0;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        if ((XGetPixel(image, column, row) & 0xFFFFFF) != 0xFFFFFF) ++count;
      }
    }
    XDestroyImage(image);
    return count;
  }

  // The cursor the pointer shows now: its size, hot spot and pixels.
  std::vector<unsigned long> cursor() {
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return {};
    std::vector<unsigned long> shape = {image->width, image->height,
                                        image->xhot, image->yhot};
    shape.insert(shape.end(), image->pixels,
                 image->pixels + image->width * image->height);
    XFree(image);
    return shape;
  }

  // Maps a black window that no window manager moves over the rectangle.
  Window cover(int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window window = XCreateWindow(
        display_, DefaultRootWindow(display_), x, y, width, height, 0,
        CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
  }

  void uncover(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
  }

  // Asks the window manager to close `window`, as a taskbar or the frame's
  // close button does.
  void request_close(const std::string& window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type =
        XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
  }

 private:
  Display* display_;
  bool has_xfixes_ = false;
};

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

// ---- the window while a click fetches ----

// Where a responder waits until the test opens it (at most a minute).
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait_for(lock, 60s, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Client-area points whose colours only a repaint brings back: the face
// left of 编辑框1, the inside of 编辑框1 left of its text, and the inside of
// the empty 编辑框2.
constexpr Point kFace{20, 12};
constexpr Point kPaintedPoints[] = {kFace, {76, 40}, {244, 380}};
constexpr unsigned long kBlack = 0x000000;
constexpr unsigned long kWhite = 0xFFFFFF;

class FetchTest : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    screen_.emplace();
    ASSERT_TRUE(screen_->open())
        << "no connection with XFixes to the private X server";
  }

  std::vector<unsigned long> colours(Program& program) {
    const std::vector<int> area = program.client_area();
    std::vector<unsigned long> result;
    for (const Point& point : kPaintedPoints) {
      result.push_back(screen_->pixel(area[0] + point.x, area[1] + point.y));
    }
    return result;
  }

  // The colours of kPaintedPoints once the window shows its empty, white
  // 编辑框2.
  std::vector<unsigned long> painted_colours(Program& program) {
    std::vector<unsigned long> now;
    EXPECT_TRUE(wait_until(
        [&] {
          now = colours(program);
          return now.back() == kWhite;
        },
        20s))
        << "the window was never painted";
    return now;
  }

  // Covers the client area with a black window, takes it away and waits
  // until the window has painted `expected` again. Returns how long that
  // took, or nothing when it never did.
  std::optional<std::chrono::milliseconds> repaint_after_uncovering(
      Program& program, const std::vector<unsigned long>& expected) {
    const std::vector<int> area = program.client_area();
    const Window cover = screen_->cover(area[0], area[1], area[2], area[3]);
    const bool covered = wait_until(
        [&] { return colours(program).back() == kBlack; }, 10s);
    screen_->uncover(cover);
    if (!covered) return std::nullopt;
    const auto start = Clock::now();
    if (!wait_until([&] { return colours(program) == expected; }, 10s)) {
      return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                 start);
  }

  // The cursor over the window's face.
  std::vector<unsigned long> cursor_over_face(Program& program) {
    program.hover(kFace);
    return screen_->cursor();
  }

  std::optional<Screen> screen_;
};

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
      shell("xdotool windowactivate " + program.window() + " >/dev/null 2>&1");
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
  for (const int size : kIconSizes) {
    const std::string image = "Icon (" + std::to_string(size) + " x " +
                              std::to_string(size) + ")";
    EXPECT_NE(icon.find(image), std::string::npos) << image;
  }

  shell("xdotool windowactivate " + program.window() + " >/dev/null 2>&1");
  shell("xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1");
  const std::optional<int> status = program.child().wait_for_exit(10s);
  ASSERT_TRUE(status.has_value()) << "still running after alt+F4";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace zelvora

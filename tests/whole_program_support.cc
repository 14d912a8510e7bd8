/*
 * Drives the built program on the private X server from outside, for whole-program tests. Program
 * starts the child with a trimmed environment whose proxy points at the recording server, then
 * polls xdotool until the child's titled window is visible. Its input methods run xdotool against
 * that window id, and it reads the output box through the clipboard with xclip. Screen keeps its
 * own Xlib connection to sample pixels, read the cursor image through XFixes, cover the window
 * with a black window, and send close or kill requests. Gate holds a server handler until the test
 * opens it, and FetchTest combines these to judge painting and the cursor during a fetch.
 */
#include "tests/whole_program_support.h"

#include <iterator>

#include "platform/codepage/codepage.h"
#include "tests/support/window_view.h"

// Last: Xlib's macros (Success, None, Status...) would clash with the
// headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace zelvora::whole_program {
namespace {

using namespace std::chrono_literals;

// What the clipboard holds before 编辑框2 is copied into it.
constexpr const char* kSentinel = "clipboard-not-yet-copied";

// The variables the program's start would take over the private X server:
// every proxy setting, and a Wayland display or a platform of the session
// the tests run in; and those the settings set or take away.
std::vector<std::string> dropped_variables(const ProgramSettings& settings) {
  // These names are dropped before the program's own variables are added, so each setting replaces
  // the inherited value instead of appearing twice.
  std::vector<std::string> dropped = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                      "QT_QPA_PLATFORM"};
  dropped.insert(dropped.end(), std::begin(test_support::kProxyVariables),
                 std::end(test_support::kProxyVariables));
  dropped.insert(dropped.end(), settings.unset.begin(), settings.unset.end());
  for (const std::string& variable : settings.environment) {
    // An entry such as "LANG=C" drops LANG; an entry without '=' drops the whole string, since
    // find gives npos.
    dropped.push_back(variable.substr(0, variable.find('=')));
  }
  return dropped;
}

// The program's own variables: its proxy at `proxy` and the settings'.
std::vector<std::string> with_proxy(const std::string& proxy,
                                    const ProgramSettings& settings) {
  // An empty no_proxy exempts no host, so every request goes through the proxy.
  std::vector<std::string> variables = {"http_proxy=http://" + proxy,
                                        "no_proxy="};
  variables.insert(variables.end(), settings.environment.begin(),
                   settings.environment.end());
  return variables;
}

// Output is kept only when the settings ask for it; the other stream options keep their defaults.
test_support::ChildStreams streams(const ProgramSettings& settings) {
  test_support::ChildStreams streams;
  streams.keep_output = settings.keep_output;
  return streams;
}

}  // namespace

std::string shell(const std::string& command) {
  return test_support::run_shell(command).out;
}

std::string lines(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += value + "\n";
  return text;
}

// ---- the program and its window ----

Program::Program(const std::string& proxy, ProgramSettings settings)
    : child_({ZELVORA_PROGRAM},
             test_support::environment(dropped_variables(settings),
                                       with_proxy(proxy, settings)),
             streams(settings)) {
  // Polling: `xdotool search --sync` was seen to hang.
  wait_until(
      [this] {
        // A child that never started ends the wait at once, with window_ still empty.
        if (!child_.started()) return true;
        const std::string found =
            shell("xdotool search --all --onlyvisible --pid " +
                  std::to_string(child_.pid()) + " --name '" + kWindowTitle +
                  "' 2>/dev/null");
        // Only the first id printed is kept; empty output keeps the poll going, every 50 ms for up
        // to 60 s.
        window_ = found.substr(0, found.find('\n'));
        return !window_.empty();
      },
      60s, 50ms);
}

void Program::hover(Point at) {
  // Coordinates are relative to the program's window, so points such as kButton1 are client-area
  // offsets.
  xdotool("mousemove --window " + window_ + " " + std::to_string(at.x) + " " +
          std::to_string(at.y));
}

void Program::click(Point at) {
  hover(at);
  xdotool("click 1");
}

void Program::keys(const std::string& keys) {
  xdotool("key --clearmodifiers " + keys);
}

void Program::type(const std::string& text) { xdotool("type '" + text + "'"); }

void Program::replace_text(Point box, const std::string& text) {
  click(box);
  // Selecting all and deleting empties the box; for empty text nothing is typed afterwards, so the
  // box stays empty.
  keys("ctrl+a BackSpace");
  if (!text.empty()) type(text);
}

void Program::type_below_output(const std::string& text) {
  click(kEdit2);
  // The caret goes to the very end, so the text follows whatever the box already holds.
  keys("ctrl+End");
  type(text);
}

std::optional<std::string> Program::output_box_text() {
  // The clipboard is seeded with the sentinel so the poll below can tell a fresh copy from older
  // contents.
  shell(std::string("printf %s ") + kSentinel +
        " | xclip -selection clipboard -i >/dev/null 2>&1");
  click(kEdit2);
  keys("ctrl+a ctrl+c");
  std::string copied;
  if (!wait_until(
          [&] {
            copied = shell("xclip -o -selection clipboard 2>/dev/null");
            // Only a non-empty copy that differs from the sentinel counts, so a box with no text
            // gives nothing after 40 s of polling every 100 ms.
            return !copied.empty() && copied != kSentinel;
          },
          40s, 100ms)) {
    return std::nullopt;
  }
  // The copied text is passed through gbk_of_utf8 before the tests compare it with their expected
  // values.
  return gbk_of_utf8(copied);
}

std::optional<std::string> Program::text_typed_over_a_click() {
  // The box is typed into before and after the click, and the read at the end shows what the
  // listing kept of "stale" and "after".
  click(kEdit2);
  type("stale");
  click(kButton1);
  click(kEdit2);
  type("after");
  return output_box_text();
}

std::vector<int> Program::client_area() {
  const std::optional<test_support::ScreenBox> area =
      test_support::client_area(window_);
  // An unknown area gives four zeros, so callers that index area[0] to area[3] stay in range and
  // measure from the screen origin.
  if (!area) return {0, 0, 0, 0};
  return {area->x, area->y, area->width, area->height};
}

std::vector<int> Program::frame() {
  const std::optional<test_support::WindowView> view =
      test_support::window_view(window_);
  // Unlike client_area, an unknown frame gives an empty vector.
  if (!view) return {};
  const test_support::ScreenBox outer = view->outer();
  return {outer.x, outer.y, outer.width, outer.height};
}

void Program::xdotool(const std::string& arguments) {
  shell("xdotool " + arguments + " >/dev/null 2>&1");
}

void WholeProgramTest::SetUp() {
  // Each tool is checked before the server starts, and a missing one skips the test.
  for (const char* tool :
       {"Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo"}) {
    if (!test_support::have_program(tool)) {
      GTEST_SKIP() << tool << " is missing; scripts/test installs it";
    }
  }
  session_.emplace(screen_size());
  ASSERT_TRUE(session_->ready()) << session_->error();
}

void WholeProgramTest::serve(const PlaylistPage& page) {
  server_.on_any([page](const httplib::Request&, httplib::Response& response) {
    response.status = page.status;
    // Every request gets the page's status and body, labelled as GBK text.
    response.set_content(page.body, "text/html; charset=gbk");
  });
}

// ---- watching the screen ----

Screen::Screen() : display_(XOpenDisplay(nullptr)) {
  if (display_ != nullptr) {
    int event_base = 0, error_base = 0;
    // has_xfixes_ is set only when the connection opened and the server has the extension.
    has_xfixes_ = XFixesQueryExtension(display_, &event_base, &error_base);
  }
}

Screen::~Screen() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

unsigned long Screen::pixel(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1,
                            AllPlanes, ZPixmap);
  // ~0ul lies outside the 24 bits kept below, so a failed read never equals any colour this
  // returns.
  if (image == nullptr) return ~0ul;
  // The mask keeps red, green and blue only; for example 0xFF123456 gives 0x123456.
  const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return value;
}

int Screen::non_white_pixels(int x, int y, int width, int height) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, width,
                            height, AllPlanes, ZPixmap);
  // -1 on failure is neither 0 nor above 20, so the note checks cannot pass on a failed read.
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

std::vector<unsigned long> Screen::cursor() {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  if (image == nullptr) return {};
  // Width, height and hotspot come first, then the pixels, so comparing two results compares size,
  // hotspot and every pixel; a 16x16 cursor gives 260 entries.
  std::vector<unsigned long> shape = {image->width, image->height, image->xhot,
                                      image->yhot};
  shape.insert(shape.end(), image->pixels,
               image->pixels + image->width * image->height);
  XFree(image);
  return shape;
}

unsigned long Screen::cover(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // Override-redirect keeps the window manager from framing or moving the cover, so it lies
  // exactly over the given area.
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  const Window window =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height,
                    0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  // The sync makes the cover mapped before the caller samples pixels.
  XMapRaised(display_, window);
  XSync(display_, False);
  return window;
}

void Screen::uncover(unsigned long window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

void Screen::request_close(const std::string& window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  // The id is the decimal text xdotool printed; std::stoul throws if it is not numeric.
  event.xclient.window = std::stoul(window);
  event.xclient.message_type =
      XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or taskbar
  // Sent to the root with the substructure masks, so the window manager, not the program, receives
  // the request.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display_, False);
}

void Screen::kill_client(const std::string& window) {
  // This ends the program's connection to the X server, not its process.
  XKillClient(display_, std::stoul(window));
  XSync(display_, False);
}

// ---- the window while a click fetches ----

void Gate::open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  // open_ is set under the lock, so a waiter that checks it cannot miss the notify sent after
  // unlocking.
  opened_.notify_all();
}

void Gate::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait ends after 60 s even if the gate never opens, so a handler is not held forever.
  opened_.wait_for(lock, 60s, [this] { return open_; });
}

void FetchTest::SetUp() {
  WholeProgramTest::SetUp();
  // If the base setup skipped or failed, no screen is opened and the test body does not run.
  if (IsSkipped() || HasFatalFailure()) return;
  screen_.emplace();
  ASSERT_TRUE(screen_->open())
      << "no connection with XFixes to the private X server";
}

std::vector<unsigned long> FetchTest::colours(Program& program) {
  const std::vector<int> area = program.client_area();
  std::vector<unsigned long> result;
  for (const Point& point : kPaintedPoints) {
    result.push_back(screen_->pixel(area[0] + point.x, area[1] + point.y));
  }
  return result;
}

std::vector<unsigned long> FetchTest::painted_colours(Program& program) {
  std::vector<unsigned long> now;
  EXPECT_TRUE(wait_until(
      [&] {
        now = colours(program);
        // The window counts as painted once the last of kPaintedPoints reads kWhite.
        return now.back() == kWhite;
      },
      20s))
      << "the window was never painted";
  return now;
}

std::optional<std::chrono::milliseconds> FetchTest::repaint_after_uncovering(
    Program& program, const std::vector<unsigned long>& expected) {
  const std::vector<int> area = program.client_area();
  const unsigned long cover =
      screen_->cover(area[0], area[1], area[2], area[3]);
  // Covering is confirmed by black at the last point; the cover is removed whether or not that
  // happened.
  const bool covered =
      wait_until([&] { return colours(program).back() == kBlack; }, 10s);
  screen_->uncover(cover);
  if (!covered) return std::nullopt;
  // Timing starts only after the cover is gone, so it measures the program's repaint alone.
  const auto start = Clock::now();
  if (!wait_until([&] { return colours(program) == expected; }, 10s)) {
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                               start);
}

std::vector<unsigned long> FetchTest::cursor_over_face(Program& program) {
  // The pointer is moved over kFace first, so the cursor image read is the one shown over the
  // window.
  program.hover(kFace);
  return screen_->cursor();
}

}  // namespace zelvora::whole_program

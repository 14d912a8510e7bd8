// The built zelvora program's window as the window manager sees it (see
// whole_program_support.h): its frame, the actions it allows, its icon, a
// start that prints nothing, and the end of the program with status 0 at
// once, however its window goes, also while a click fetches.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/window_layout.h"
#include "tests/whole_program_support.h"

namespace zelvora::whole_program {
namespace {

using namespace std::chrono_literals;

// How long after `since` the program ended, waiting up to a minute, and
// its wait status; nothing for the status when it still runs.
struct Ending {
  std::optional<int> status;
  std::chrono::milliseconds after;
};
Ending ending(Program& program, Clock::time_point since) {
  Ending e;
  e.status = program.child().wait_for_exit(60s);
  e.after =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
  return e;
}

// Checks that the program ended by itself with status 0, within kAtOnce of
// what ended it.
void expect_ended_at_once_with_status_zero(const Ending& e) {
  ASSERT_TRUE(e.status.has_value()) << "still running a minute later";
  ASSERT_TRUE(WIFEXITED(*e.status)) << "ended by signal " << WTERMSIG(*e.status);
  EXPECT_EQ(WEXITSTATUS(*e.status), 0);
  EXPECT_LE(e.after, kAtOnce) << "ended only " << e.after.count() << " ms later";
}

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
    if (c.close_by_keys) activate(program);
    const auto closed_at = Clock::now();
    if (c.close_by_keys) {
      shell("xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1");
    } else {
      screen_->request_close(program.window());
    }
    // The fetch alone would last at least 15 s more.
    const Ending e = ending(program, closed_at);
    RecordProperty(std::string(c.name) + "_close_to_exit_ms",
                   static_cast<int>(e.after.count()));
    expect_ended_at_once_with_status_zero(e);
  }
}

// The window can also go without a close: another client destroys it
// (xdotool windowclose), or the X server drops the program's connection
// (xkill). The program ends as after a close, at once and with status 0,
// saying nothing, whether it was idle or a click was waiting on a silent
// service.
TEST_F(FetchTest, WindowGoneWithoutACloseEndsTheProgramWithStatusZero) {
  struct Case {
    const char* name;
    bool fetching;
    bool connection_lost;  // otherwise the window is destroyed
  };
  const Case cases[] = {{"destroyed_while_idle", false, false},
                        {"destroyed_while_fetching", true, false},
                        {"connection_lost_while_idle", false, true},
                        {"connection_lost_while_fetching", true, true}};
  server_.on_any([this](const httplib::Request&, httplib::Response&) {
    server_.stall(60s);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int arrivals = server_.arrivals();
    ProgramSettings settings;
    settings.keep_output = true;
    Program program(server_.authority(), settings);
    ASSERT_TRUE(program.has_window()) << program.child().err();
    if (c.fetching) {
      program.click(kButton1);
      ASSERT_TRUE(server_.wait_for_arrivals(arrivals + 1, 20s)) << "no request";
    }
    const auto gone_at = Clock::now();
    if (c.connection_lost) {
      screen_->kill_client(program.window());
    } else {
      shell("xdotool windowclose " + program.window() + " >/dev/null 2>&1");
    }
    expect_ended_at_once_with_status_zero(ending(program, gone_at));
    EXPECT_EQ(program.child().err(), "");
  }
}

// A start that succeeds prints nothing: not the notes on a platform it
// passed over for X11 (a Wayland display whose socket is missing, with or
// without a runtime folder; a platform that is not installed), nor the
// toolkit's remarks on the session. Only the debug messages that the
// logging rules ask for come out, as asked.
TEST_F(WholeProgramTest, StartThatSucceedsPrintsNothing) {
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() /
      ("zelvora-runtime-" + std::to_string(getpid()));
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string runtime_folder = "XDG_RUNTIME_DIR=" + runtime.string();
  const std::string missing_socket = "WAYLAND_DISPLAY=zelvora-no-such-socket";
  struct Case {
    const char* name;
    ProgramSettings settings;
    // Every line of stderr starts so; nullptr: there is none.
    const char* every_line_starts;
  };
  const Case cases[] = {
      {"x11", {{runtime_folder}, {}}, nullptr},
      {"wayland_socket_missing", {{runtime_folder, missing_socket}, {}},
       nullptr},
      {"wayland_socket_and_runtime_folder_missing",
       {{missing_socket}, {"XDG_RUNTIME_DIR"}},
       nullptr},
      {"platform_not_installed",
       {{runtime_folder, "QT_QPA_PLATFORM=zelvora-no-such-platform;xcb"}, {}},
       nullptr},
      {"debug_messages_asked_for",
       {{runtime_folder, missing_socket,
         "QT_LOGGING_RULES=qt.qpa.plugin.debug=true"},
        {}},
       "qt.qpa.plugin: "},
  };
  Screen screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramSettings settings = c.settings;
    settings.keep_output = true;
    Program program(loopback_authority(unused_port()), settings);
    ASSERT_TRUE(program.has_window()) << program.child().err();
    screen.request_close(program.window());
    expect_ended_at_once_with_status_zero(ending(program, Clock::now()));
    const std::string said = program.child().err();
    if (c.every_line_starts == nullptr) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_NE(said, "");
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with(c.every_line_starts)) << line;
    }
  }
  std::filesystem::remove_all(runtime);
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
  const auto closed_at = Clock::now();
  shell("xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1");
  expect_ended_at_once_with_status_zero(ending(program, closed_at));
}

}  // namespace
}  // namespace zelvora::whole_program

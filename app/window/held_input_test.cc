// Input that arrives while a click fetches has, once the command has ended,
// exactly the effect it has on an idle window. Each row of the table below
// is real X input (xdotool, through the X server's XTest extension), sent
// twice to a fresh main window on a private X server: once while the window
// is idle, and once while a click's fetch waits on a service that answers
// only when the test lets it. Both runs must end with the same fetches, the
// same texts in the boxes and the same pressed state of 按钮1.
//
// The test waits on conditions only: a property change on the window, made
// after the input, tells when the program has read all of it, and the
// network waiter tells when nothing is held or fetched any more.
//
// The rows, and the slow service, are in tests/support/held_input_testing.h.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/window/main_window.h"
#include "app/window/parse_command.h"
#include "app/window/window_layout.h"
#include "platform/expression/object.h"
#include "platform/http/request.h"
#include "platform/window/window_network_wait.h"
#include "tests/support/child_process.h"
#include "tests/support/held_input_testing.h"
#include "tests/support/recording_server.h"
#include "tests/support/wait.h"
#include "tests/support/window_view.h"
#include "tests/support/x_event_marks.h"
#include "tests/support/x_server.h"

namespace zelvora::held_input {
namespace {

// The private X server of this test program; made in main.
test_support::PrivateXServer* x_server = nullptr;

// Counts the events of one type that reach the windows. Installed before
// the network waiter, it sees each such event once, when it goes to the
// window: at once on an idle window, when it is replayed otherwise.
class EventCount : public QObject {
 public:
  explicit EventCount(QEvent::Type type) : type_(type) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  int count() const { return count_; }
  void reset() { count_ = 0; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == type_ && receiver->isWindowType()) ++count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int count_ = 0;
};

// A fresh main window on the private X server, real X input sent to it from
// another thread, and a slow service for its clicks.
class HeldInputFixture : public testing::Test {
 protected:
  void SetUp() override {
    if (x_server == nullptr) GTEST_SKIP() << "xdotool or Xvfb is missing";
    ASSERT_TRUE(x_server->ready()) << x_server->error();
    marks_ = std::make_unique<XEventMarks>();
    ASSERT_TRUE(marks_->open()) << "no connection to the private X server";
    // A repeat 300 ms after a key goes down, then one a second: slow
    // enough that a key can be let go between two of them on a busy
    // machine.
    marks_->set_auto_repeat(300, 1000);
    register_http_request_class();
    register_expression_class();
    test_support::neutralise_proxy_environment();
    setenv("http_proxy", ("http://" + service_.server().authority()).c_str(),
           1);
    setenv("no_proxy", "", 1);
    setenv("NO_PROXY", "", 1);
    double_clicks_ =
        std::make_unique<EventCount>(QEvent::MouseButtonDblClick);
    presses_ = std::make_unique<EventCount>(QEvent::MouseButtonPress);
    waiter_ = std::make_unique<WindowNetworkWaiter>();
    install_network_waiter(waiter_.get());
  }

  void TearDown() override {
    marks_.reset();
    if (waiter_) install_network_waiter(nullptr);
    waiter_.reset();
    double_clicks_.reset();
    presses_.reset();
  }

  // Runs `fn` on the window's thread and returns what it gives; for the
  // thread that sends the input.
  template <typename Fn>
  auto on_window_thread(Fn fn) {
    decltype(fn()) result{};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = fn(); },
        Qt::BlockingQueuedConnection);
    return result;
  }

  // Sends `commands`, one xdotool run after the other, each once the
  // program has read all that the one before sent.
  bool send(const std::string& commands) {
    std::string rest = with_points(commands, client_);
    while (!rest.empty()) {
      const size_t end = rest.find(';');
      const std::string part = rest.substr(0, end);
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
      const test_support::ProgramRun run =
          test_support::run_shell("xdotool " + part + " 2>&1");
      if (run.exit_status != 0) {
        problem_ = "xdotool " + part + " failed: " + run.out;
        return false;
      }
      if (!read_by_the_program()) return false;
    }
    return true;
  }

  bool read_by_the_program() {
    if (!marks_->pass_mark(window_id_, kLimit)) {
      problem_ = "the program never read the input";
      return false;
    }
    return true;
  }

  bool settled() {
    if (test_support::wait_until(
            [&] { return on_window_thread([&] { return waiter_->idle(); }); },
            kLimit)) {
      return true;
    }
    problem_ = "the program never came back to rest";
    return false;
  }

  // Holds `key` down until the program has read `presses` presses of it.
  bool hold_key(const char* key, int presses) {
    marks_->reset_key_presses();
    test_support::run_shell(std::string("xdotool keydown ") + key);
    const bool pressed = test_support::wait_until(
        [&] { return marks_->key_presses() >= presses; }, kLimit);
    test_support::run_shell(std::string("xdotool keyup ") + key);
    if (!pressed) problem_ = "the key was never repeated";
    return pressed && read_by_the_program();
  }

  // Waits until the window manager has framed the window and the window
  // has centred its frame, where it stays; keeps its client area.
  bool placed(unsigned long id) {
    const std::optional<test_support::ScreenBox> screen =
        test_support::screen_area();
    if (!screen) return false;
    const test_support::ScreenBox centred{
        (screen->width - kWindowOuterWidth) / 2,
        (screen->height - kWindowOuterHeight) / 2, kWindowOuterWidth,
        kWindowOuterHeight};
    return QTest::qWaitFor(
        [&] {
          const std::optional<test_support::WindowView> view =
              test_support::window_view(std::to_string(id));
          if (!view || !(view->outer() == centred)) return false;
          client_ = view->client;
          return true;
        },
        60000);
  }

  // Shows `window` and waits until it is active where the window manager
  // placed it; false, with the problem, when it never is.
  bool shown(MainWindow& window) {
    window.show();
    if (!QTest::qWaitForWindowActive(&window, 20000)) {
      problem_ = "the window never became active";
      return false;
    }
    window_id_ = window.winId();
    if (!placed(window_id_)) {
      problem_ = "the window manager never placed the window";
      return false;
    }
    return true;
  }

  // Runs `send` on a thread of its own, with the event loop running on
  // this one until it has finished (it waits on the loop, and has limits
  // of its own).
  void run_sender(const std::function<void()>& send) {
    std::atomic<bool> finished = false;
    std::thread sender([&] {
      send();
      finished = true;
    });
    while (!finished)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sender.join();
  }

  SlowService service_;
  std::unique_ptr<EventCount> double_clicks_;
  std::unique_ptr<EventCount> presses_;
  std::unique_ptr<WindowNetworkWaiter> waiter_;
  std::unique_ptr<XEventMarks> marks_;
  unsigned long window_id_ = 0;
  test_support::ScreenBox client_;
  std::string problem_;
};

class HeldInputTest : public HeldInputFixture,
                      public testing::WithParamInterface<InputSequence> {
 protected:
  // Sends the row to a fresh window, idle or during a fetch, and returns
  // what it left; nothing when the input could not be sent.
  std::optional<Outcome> run(const InputSequence& row, bool during_fetch) {
    MainWindow window(on_parse_clicked);
    if (!shown(window)) return std::nullopt;
    auto* button =
        qobject_cast<QPushButton*>(window.control(Control::kButton1));
    if (during_fetch) service_.arm();
    const int first = service_.server().arrivals() + 1;
    bool sent = false;
    marks_->reset_key_presses();
    double_clicks_->reset();
    run_sender([&] {
      // The pointer waits on the window's face; then the first click: a
      // fetch that ends at once, or one that waits for the test while the
      // row's input arrives.
      sent = send("mousemove {face}");
      QMetaObject::invokeMethod(button, &QPushButton::click,
                                Qt::QueuedConnection);
      sent = sent &&
             service_.server().wait_for_arrivals(first, kLimit) &&
             (during_fetch || settled()) && send(row.during) &&
             (row.held_key == nullptr ||
              hold_key(row.held_key, row.key_presses));
      service_.release();
      sent = sent && settled() && send(row.after) && settled();
    });
    if (!sent) return std::nullopt;
    Outcome outcome;
    const auto requests = service_.server().requests();
    for (size_t i = first; i < requests.size(); ++i) {
      outcome.fetched.push_back(requests[i].target);
    }
    auto text_of = [&](Control control) {
      QWidget* widget = window.control(control);
      if (auto* box = qobject_cast<QLineEdit*>(widget)) {
        return box->text().toStdString();
      }
      return qobject_cast<QPlainTextEdit*>(widget)->toPlainText().toStdString();
    };
    outcome.edit1 = text_of(Control::kEdit1);
    outcome.edit3 = text_of(Control::kEdit3);
    outcome.edit2 = text_of(Control::kEdit2);
    outcome.button_down = button->isDown();
    outcome.key_presses = marks_->key_presses();
    outcome.double_clicks = double_clicks_->count();
    return outcome;
  }
};

// Each row's input has the same effect whether it arrives while the window
// is idle or while a click's fetch waits: the same fetches in the same
// order, the same texts, the same pressed state of 按钮1.
TEST_P(HeldInputTest, ActsAsOnAnIdleWindow) {
  const InputSequence& row = GetParam();
  std::optional<Outcome> idle, busy;
  for (int attempt = 0; attempt < 3; ++attempt) {
    idle = run(row, false);
    ASSERT_TRUE(idle.has_value()) << "idle: " << problem_;
    busy = run(row, true);
    ASSERT_TRUE(busy.has_value()) << "during a fetch: " << problem_;
    // Auto-repeat and double-clicks go by the X server's clock: when a
    // loaded machine timed the input differently in the two runs (a key
    // repeated once more, two clicks too far apart), the input itself
    // differed, and the pair is sent again.
    if (idle->key_presses == busy->key_presses &&
        idle->double_clicks == busy->double_clicks) {
      break;
    }
  }
  EXPECT_EQ(idle->fetched.size(), static_cast<size_t>(row.fetches)) << "idle";
  EXPECT_FALSE(idle->button_down) << "idle";
  EXPECT_EQ(*busy, *idle);
}

using CloseDuringReplayTest = HeldInputFixture;

// Closing the window while the input held during a fetch is being let out
// closes it at once: the rest of that input, clicks a second apart whose
// pauses alone would take about nine seconds more, goes out without them.
// A close request that is held behind them and forgotten, or let out only
// after them, fails.
TEST_F(CloseDuringReplayTest, ClosesAtOnce) {
  constexpr int kClicks = 12;
  MainWindow window(on_parse_clicked);
  ASSERT_TRUE(shown(window)) << problem_;
  auto* button = qobject_cast<QPushButton*>(window.control(Control::kButton1));
  service_.arm();
  const int first = service_.server().arrivals() + 1;
  bool sent = false, replaying = false, closed = false;
  std::chrono::milliseconds took{};
  run_sender([&] {
    sent = send("mousemove {face}");
    QMetaObject::invokeMethod(button, &QPushButton::click,
                              Qt::QueuedConnection);
    // The clicks fall on the window's face, where they do nothing but take
    // their time when let out.
    sent = sent && service_.server().wait_for_arrivals(first, kLimit) &&
           send("click --repeat " + std::to_string(kClicks) +
                " --delay 1000 1");
    const int before = on_window_thread([&] { return presses_->count(); });
    service_.release();
    if (!sent) return;
    // Two presses out: the rest are being let out, with their pauses.
    replaying = test_support::wait_until(
        [&] {
          return on_window_thread([&] { return presses_->count(); }) >=
                 before + 2;
        },
        kLimit);
    if (!replaying) return;
    const auto asked = std::chrono::steady_clock::now();
    marks_->request_close(window_id_);
    closed = test_support::wait_until(
        [&] { return on_window_thread([&] { return !window.isVisible(); }); },
        kLimit);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
  });
  ASSERT_TRUE(sent) << problem_;
  ASSERT_TRUE(replaying) << "the held clicks were never let out";
  ASSERT_TRUE(closed) << "the close request was never handled";
  RecordProperty("close_during_replay_ms", static_cast<int>(took.count()));
  EXPECT_LE(took, test_support::kAtOnce)
      << "closed only " << took.count() << " ms after the request";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeldInputTest, testing::ValuesIn(input_sequences()),
    [](const testing::TestParamInfo<InputSequence>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace zelvora::held_input

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::optional<zelvora::test_support::PrivateXServer> x_server;
  std::unique_ptr<QApplication> application;
  bool have_tools = true;
  for (const char* tool : zelvora::test_support::kXServerPrograms) {
    have_tools = have_tools && zelvora::test_support::have_program(tool);
  }
  for (const char* tool : {"xdotool", "xwininfo"}) {
    have_tools = have_tools && zelvora::test_support::have_program(tool);
  }
  if (have_tools && !GTEST_FLAG_GET(list_tests)) {
    x_server.emplace("1024x768");
    zelvora::held_input::x_server = &*x_server;
    if (x_server->ready()) {
      qputenv("QT_QPA_PLATFORM", "xcb");
      application = std::make_unique<QApplication>(argc, argv);
      // A test window that closes must not end the tests' event loops.
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }
  const int status = RUN_ALL_TESTS();
  application.reset();
  return status;
}

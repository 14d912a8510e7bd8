// The window program's network waiter with a real toolkit on a real X
// server, transfers against loopback servers. Skips without a display.
#include "platform/window/window_network_wait.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/display.h"
#include "platform/http/transfer.h"
#include "tests/support/raw_server.h"
#include "tests/support/recording_server.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using test_support::RecordingServer;

bool have_display() {
  static const bool have = x_display_problem().empty();
  return have;
}

// Runs the event loop until `condition` holds or `limit` passed.
template <typename Condition>
bool process_events_until(Condition condition,
                          std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

bool busy_cursor_shown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

// Asks the X server to deliver the window manager's close request for
// `window`, exactly as a window manager sends it.
void send_close_request(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* connection = x11->connection();
  auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result =
        reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

class WindowNetworkWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) {
      GTEST_SKIP() << x_display_problem()
                   << " (scripts/test runs these tests on its own X server)";
    }
    test_support::neutralise_proxy_environment();
    server_.on("/silent", [this](const httplib::Request&, httplib::Response&) {
      server_.stall(60s);
    });
    waiter_ = std::make_unique<WindowNetworkWaiter>();
    install_network_waiter(waiter_.get());
  }

  void TearDown() override {
    if (waiter_) install_network_waiter(nullptr);
    // Whatever the waiter left queued for after the command runs now.
    if (have_display()) QCoreApplication::processEvents();
  }

  HttpTransferRequest request_for(const std::string& path) {
    HttpTransferRequest request;
    request.url = server_.url(path);
    request.timeouts.receive_ms = 1000;
    return request;
  }

  RecordingServer server_;
  std::unique_ptr<WindowNetworkWaiter> waiter_;
};

// A transfer that completes and one that times out: meanwhile the event
// loop runs (a timer started before the transfer fires during it), the
// busy cursor shows from the start until the event loop runs again after
// the transfer, and the outcome is what the plain wait gives.
TEST_F(WindowNetworkWaitTest, EventLoopRunsWhileATransferWaits) {
  struct Case {
    const char* path;
    HttpTransferOutcome outcome;
  };
  const Case cases[] = {{"/answered", HttpTransferOutcome::kOk},
                        {"/silent", HttpTransferOutcome::kTimedOut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool timer_fired = false;
    bool busy_during = false;
    // Fires once the transfer waits: the connection cannot be answered
    // before the event loop has run at least once.
    QTimer::singleShot(0, [&] {
      timer_fired = true;
      busy_during = busy_cursor_shown();
    });
    const HttpTransferResult result = perform_http_transfer(request_for(c.path));
    EXPECT_EQ(result.ending.outcome, c.outcome);
    EXPECT_TRUE(timer_fired) << "the event loop did not run during the wait";
    EXPECT_TRUE(busy_during);
    EXPECT_TRUE(busy_cursor_shown()) << "restored before the command ended";
    EXPECT_TRUE(process_events_until([] { return !busy_cursor_shown(); }))
        << "the busy cursor stayed";
  }
}

// Under the window's wait too, the receive time-out counts from the last
// byte, wherever it falls: a status line or a header line that arrives a
// byte at a time, more often than the limit, is waited for; a pause longer
// than the limit ends the transfer.
TEST_F(WindowNetworkWaitTest, ReceiveTimeOutCountsFromTheLastByte) {
  struct Case {
    const char* name;
    std::string at_once, trickled;
    std::chrono::milliseconds gap;
    HttpTransferOutcome outcome;
  };
  const std::string status_line = "HTTP/1.1 200 OK\r\n";
  const Case cases[] = {
      {"status_line_faster", "", status_line, 100ms, HttpTransferOutcome::kOk},
      {"header_line_faster", status_line, "X-Slow: abcdefghijk\r\n", 100ms,
       HttpTransferOutcome::kOk},
      {"status_line_slower", "", status_line, 3000ms,
       HttpTransferOutcome::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::RawServer server(
        [&c](test_support::RawServer& raw, int socket) {
          if (!raw.send_all(socket, c.at_once)) return;
          for (char byte : c.trickled) {
            if (!raw.pause(c.gap) ||
                !raw.send_all(socket, std::string(1, byte))) {
              return;
            }
          }
          raw.send_all(socket, "Content-Length: 2\r\n\r\nok");
        });
    HttpTransferRequest request;
    request.url = server.url("/trickle");
    request.timeouts.receive_ms = 800;
    const HttpTransferResult result = perform_http_transfer(request);
    EXPECT_EQ(result.ending.outcome, c.outcome);
    QCoreApplication::processEvents();
  }
}

// A close request that arrives during a transfer calls it off at once; the
// window closes only once the event loop runs again, and a transfer begun
// before then is called off too.
TEST_F(WindowNetworkWaitTest, CloseRequestCallsTheTransferOff) {
  QWindow window;
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(process_events_until([&] { return window.isExposed(); }))
      << "the window was never shown";
  QTimer::singleShot(0, [&] { send_close_request(window); });
  HttpTransferRequest request = request_for("/silent");
  request.timeouts.receive_ms = 30000;
  EXPECT_EQ(perform_http_transfer(request).ending.outcome,
            HttpTransferOutcome::kCancelled);
  EXPECT_TRUE(window.isVisible()) << "closed inside the command";
  EXPECT_EQ(perform_http_transfer(request_for("/answered")).ending.outcome,
            HttpTransferOutcome::kCancelled);
  EXPECT_TRUE(process_events_until([&] { return !window.isVisible(); }))
      << "the held close request was never delivered";
  EXPECT_EQ(perform_http_transfer(request_for("/answered")).ending.outcome,
            HttpTransferOutcome::kOk)
      << "transfers still called off once the close went out";
}

// Transfers on another thread do not touch the toolkit: they wait as the
// plain wait does, with no busy cursor.
TEST_F(WindowNetworkWaitTest, OtherThreadsWaitWithoutTheToolkit) {
  HttpTransferOutcome outcome = HttpTransferOutcome::kFailed;
  std::thread worker([&] {
    outcome = perform_http_transfer(request_for("/answered")).ending.outcome;
  });
  worker.join();
  EXPECT_EQ(outcome, HttpTransferOutcome::kOk);
  EXPECT_FALSE(busy_cursor_shown());
}

}  // namespace
}  // namespace zelvora

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // These tests drive X, whatever platform the session they run in has.
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::unique_ptr<QGuiApplication> application;
  if (zelvora::have_display() && !GTEST_FLAG_GET(list_tests)) {
    application = std::make_unique<QGuiApplication>(argc, argv);
    // A test window that closes must not end the tests' event loops.
    QGuiApplication::setQuitOnLastWindowClosed(false);
  }
  return RUN_ALL_TESTS();
}

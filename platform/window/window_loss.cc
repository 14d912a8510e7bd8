#include "platform/window/window_loss.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zelvora {
namespace {

// The toolkit's own words when its Wayland connection fails; it ends the
// process right after them. Wayland offers no other sign of it that a
// program could read through the toolkit's public interface.
constexpr const char* kWaylandConnectionLost = "The Wayland connection";

QtMessageHandler previous_handler = nullptr;
// X11 windows of the program that another client destroyed.
std::vector<WId> lost_windows;

bool x11_connection_lost() {
  const auto* x11 =
      qGuiApp != nullptr
          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
          : nullptr;
  return x11 != nullptr && x11->connection() != nullptr &&
         xcb_connection_has_error(x11->connection()) != 0;
}

bool wayland_connection_lost(QtMsgType type, const QString& text) {
  return type == QtWarningMsg &&
         QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
         text.startsWith(QLatin1String(kWaylandConnectionLost));
}

// The toolkit reports a lost display connection and then ends the process
// with an error status; the program ends first, with status 0 and in
// silence. Everything else goes where it went before.
void on_message(QtMsgType type, const QMessageLogContext& context,
                const QString& text) {
  if (x11_connection_lost() || wayland_connection_lost(type, text)) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
  }
  if (previous_handler != nullptr) {
    previous_handler(type, context, text);
  } else {
    qt_message_output(type, context, text);
  }
}

// Windows that keep a program running: shown, top-level, and neither a
// popup nor a tool tip nor standing for another window.
bool keeps_running(const QWindow& window) {
  const Qt::WindowType type = window.type();
  return window.isVisible() && window.transientParent() == nullptr &&
         type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

bool lost(const QWindow& window) {
  return window.handle() != nullptr &&
         std::find(lost_windows.begin(), lost_windows.end(), window.winId()) !=
             lost_windows.end();
}

// Notes `id` as destroyed by another client when it is the X11 window of
// one of the program's own windows; true then.
bool note_destroyed(xcb_window_t id) {
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->handle() != nullptr && window->winId() == id &&
        window->isVisible()) {
      lost_windows.push_back(id);
      return true;
    }
  }
  return false;
}

bool any_window_left() {
  const QWindowList windows = QGuiApplication::topLevelWindows();
  return std::any_of(windows.begin(), windows.end(), [](const QWindow* w) {
    return keeps_running(*w) && !lost(*w);
  });
}

}  // namespace

WindowLossWatch::WindowLossWatch() {
  lost_windows.clear();
  QCoreApplication::instance()->installNativeEventFilter(this);
  previous_handler = qInstallMessageHandler(on_message);
}

WindowLossWatch::~WindowLossWatch() {
  qInstallMessageHandler(previous_handler);
  previous_handler = nullptr;
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool WindowLossWatch::nativeEventFilter(const QByteArray& type, void* message,
                                        qintptr* /*result*/) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed =
      reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
  if (note_destroyed(destroyed->window) && !any_window_left()) {
    // Ends every loop, the one a transfer waits in too.
    QCoreApplication::exit(0);
  }
  return false;
}

}  // namespace zelvora

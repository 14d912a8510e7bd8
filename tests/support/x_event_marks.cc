#include "tests/support/x_event_marks.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

// Last: Xlib's macros would clash with the toolkit's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelvora {

XEventMarks::XEventMarks() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) return;
  mark_atom_ = XInternAtom(display_, "_ZELVORA_TEST_MARK", False);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XEventMarks::~XEventMarks() {
  if (display_ == nullptr) return;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  XCloseDisplay(display_);
}

void XEventMarks::set_auto_repeat(int delay_ms, int interval_ms) {
  XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_ms, interval_ms);
  XSync(display_, False);
}

void XEventMarks::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

bool XEventMarks::pass_mark(unsigned long window,
                            std::chrono::milliseconds limit) {
  // A property change: the toolkit selects them on its windows, and the
  // server sends it after every event it generated before.
  const long value = ++sent_;
  XChangeProperty(display_, window, mark_atom_, XA_INTEGER, 32,
                  PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(display_, False);
  std::unique_lock<std::mutex> lock(mutex_);
  return passed_.wait_for(lock, limit,
                          [&] { return marks_passed_ >= value; });
}

bool XEventMarks::nativeEventFilter(const QByteArray& type, void* message,
                                    qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const int kind = event->response_type & 0x7f;
  if (kind == XCB_KEY_PRESS) ++key_presses_;
  if (kind == XCB_PROPERTY_NOTIFY &&
      reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom ==
          mark_atom_) {
    // Queued: it runs once the events read together with this one have
    // gone on to the windows.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
          std::lock_guard<std::mutex> lock(mutex_);
          ++marks_passed_;
          passed_.notify_all();
        },
        Qt::QueuedConnection);
  }
  return false;
}

}  // namespace zelvora

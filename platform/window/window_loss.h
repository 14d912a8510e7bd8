// The end of a program whose windows are taken from it. A window that the
// user closes reaches the program as a close request, and the toolkit ends
// the event loop once the last one is closed. A window can also go without
// being asked: another client destroys it (`xdotool windowclose`, a window
// manager's "kill"), or the connection to the display is lost with every
// window on it. The toolkit sees neither as a close: after the first it
// keeps running with no window, after the second it ends with an error
// status. Either way the program has lost its windows as surely as by a
// close, and ends as it does after one.
#ifndef ZELVORA_PLATFORM_WINDOW_WINDOW_LOSS_H_
#define ZELVORA_PLATFORM_WINDOW_WINDOW_LOSS_H_

#include <QAbstractNativeEventFilter>
#include <QByteArray>

namespace zelvora {

class WindowLossWatch : public QAbstractNativeEventFilter {
 public:
  // Needs a QGuiApplication whose platform has started, on its thread.
  // From now on:
  //   * once no top-level window of the program is left on an X11 display
  //     because others destroyed them, the event loops end (a transfer that
  //     waits in one is called off, as after a close request) and exec()
  //     returns 0;
  //   * when the connection to the display (X11 or Wayland) is lost, the
  //     process ends at once with status 0 and without a message: nothing
  //     of the program could be shown, nor torn down, any more.
  // Only one may exist at a time.
  WindowLossWatch();
  // Stops watching; messages go where they went before.
  ~WindowLossWatch() override;
  WindowLossWatch(const WindowLossWatch&) = delete;
  WindowLossWatch& operator=(const WindowLossWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message,
                         qintptr* result) override;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_WINDOW_LOSS_H_

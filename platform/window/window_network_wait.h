// The network waiter of a program with windows: while a transfer on the
// window thread waits, the toolkit's event loop runs, so windows repaint
// and the window manager's pings are answered, but nothing the user does
// is handled before the command that started the transfer has ended.
//
//   * User input for the program's windows (keys, mouse, wheel, touch,
//     tablet, context menus, input methods, close requests) that arrives
//     while a transfer runs is held back and delivered in its order once
//     the command has ended and the event loop runs again, so no handler
//     is re-entered. Input arriving while held input is being delivered
//     queues behind it.
//   * A close request for a window during a transfer calls the transfer
//     off at once; until the held close request has been delivered, every
//     later transfer is called off too.
//   * The toolkit's wait cursor shows from the start of a transfer until
//     the event loop runs again after the command.
//
// Transfers on other threads, and any transfer while no QGuiApplication
// exists, wait as the plain poll(2) wait does.
#ifndef ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_
#define ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/http/network_wait.h"

class QEvent;
class QEventLoop;

namespace zelvora {

class WindowNetworkWaiter : public QObject, public NetworkWaiter {
 public:
  // Needs a QGuiApplication; watches its events from now on. Install it
  // with install_network_waiter, and uninstall it before it is destroyed.
  WindowNetworkWaiter();
  ~WindowNetworkWaiter() override;

  void transfer_started() override;
  void transfer_ended() override;
  WaitOutcome wait(std::span<const SocketWatch> watches, int timeout_ms,
                   std::vector<SocketWatch>& ready) override;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  struct HeldEvent {
    QPointer<QObject> receiver;
    // Makes the event anew, as it arrived, when it goes out.
    std::function<std::unique_ptr<QEvent>()> remake;
  };

  bool on_window_thread() const;
  // Runs from the event loop once the command has ended: restores the
  // cursor and delivers the held input.
  void after_command();

  int transfers_ = 0;
  bool busy_cursor_ = false;
  bool close_requested_ = false;
  bool after_command_posted_ = false;
  QEventLoop* waiting_loop_ = nullptr;
  QEvent* delivering_ = nullptr;
  std::deque<HeldEvent> held_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_

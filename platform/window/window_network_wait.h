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
//   * Held input comes back as it arrived, so that it has the effect it
//     would have had on an idle window: every event of it (the press that
//     begins a double-click too), and the pauses between events as the
//     window system timed them, so that what the toolkit tells apart by
//     time (a double- or triple-click from separate clicks, a held key)
//     comes out the same. A pause longer than any the toolkit measures is
//     shortened to just over the longest of them; a pause that a command
//     started by held input has already taken up is not waited again.
//     Before each held event goes out, the event loop handles what was
//     queued until then (the follow-up work of the command that ended
//     above all), as it would between two inputs on an idle window.
//   * A close request for a window during a transfer calls the transfer
//     off at once; until the held close request has been delivered, every
//     later transfer is called off too. Once a close request is held, the
//     input ahead of it goes out without its pauses, so that the window
//     closes at once, whether the request came during the transfer or
//     while held input was being delivered.
//   * The toolkit's wait cursor shows from the start of a transfer until
//     the event loop runs again after the command.
//
// Transfers on other threads, and any transfer while no QGuiApplication
// exists, wait as the plain poll(2) wait does.
#ifndef ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_
#define ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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

  // True when no transfer runs, no input is held and nothing waits to run
  // after a command: whatever input arrived so far has been handled.
  bool idle() const;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  struct HeldEvent {
    QPointer<QObject> receiver;
    // Makes the event anew, as it arrived, when it goes out.
    std::function<std::unique_ptr<QEvent>()> remake;
    quint64 time = 0;  // the window system's, in ms; 0 when it has none
  };
  // The held event delivered last: its window system time and when it went
  // out.
  struct Delivered {
    quint64 time = 0;
    Clock::time_point at;
  };

  bool on_window_thread() const;
  // Runs from the event loop once the command has ended: restores the
  // cursor and delivers the held input.
  void after_command();
  // Posts deliver_next, behind whatever the event loop has queued so far,
  // while input is held.
  void deliver_later();
  // Delivers the next held event once it is due, while no command runs,
  // or sets the replay timer for it.
  void deliver_next();
  // When `event` goes out: the pause before it, after the one delivered
  // last; at once when it has no time or follows nothing, or while a close
  // request is held.
  Clock::time_point due(const HeldEvent& event) const;

  int transfers_ = 0;
  bool busy_cursor_ = false;
  bool close_requested_ = false;
  bool after_command_posted_ = false;
  bool delivery_posted_ = false;
  QEventLoop* waiting_loop_ = nullptr;
  QEvent* delivering_ = nullptr;
  std::deque<HeldEvent> held_;
  std::optional<Delivered> last_delivered_;
  QTimer replay_timer_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_WINDOW_NETWORK_WAIT_H_

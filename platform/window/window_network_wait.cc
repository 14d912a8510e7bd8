#include "platform/window/window_network_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>

namespace zelvora {
namespace {

// Events through which the user acts on a window.
bool is_user_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Held events are made anew when they go out. The toolkit's pointer
// events share their point with the device, and every later pointer event
// changes it, so a held mouse or wheel event keeps the plain values it
// arrived with and becomes a new event of those values when it goes out.
// The flags of the event base (spontaneous above all, so that a click
// gives focus as a click does) are copied from the event as it arrived.
//
// A press that the toolkit follows with a double-click event keeps its
// mark: the window then only notes the widget under it as the one the
// button went down on (the next release goes there) and lets the
// double-click event act as the press. Without the press, or with it
// unmarked, the click would be lost or counted twice.
class ReplayedMouseEvent : public QMouseEvent {
 public:
  ReplayedMouseEvent(QEvent::Type type, QPointF position, QPointF scene,
                     QPointF global, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                     Qt::MouseEventSource source,
                     const QPointingDevice* device, quint64 timestamp,
                     bool starts_double_click, const QEvent& flags)
      : QMouseEvent(type, position, scene, global, button, buttons, modifiers,
                    source, device) {
    setTimestamp(timestamp);
    QEvent::operator=(flags);
    m_doubleClick = starts_double_click;
  }
};

class ReplayedWheelEvent : public QWheelEvent {
 public:
  ReplayedWheelEvent(QPointF position, QPointF global, QPoint pixel_delta,
                     QPoint angle_delta, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
                     bool inverted, Qt::MouseEventSource source,
                     const QPointingDevice* device, quint64 timestamp,
                     const QEvent& flags)
      : QWheelEvent(position, global, pixel_delta, angle_delta, buttons,
                    modifiers, phase, inverted, source, device) {
    setTimestamp(timestamp);
    QEvent::operator=(flags);
  }
};

// What makes `event` again when it goes out.
std::function<std::unique_ptr<QEvent>()> remaker(const QEvent& event) {
  const std::shared_ptr<const QEvent> kept(event.clone());
  if (const auto* m = dynamic_cast<const QMouseEvent*>(&event)) {
    return [kept, type = m->type(), position = m->position(),
            scene = m->scenePosition(), global = m->globalPosition(),
            button = m->button(), buttons = m->buttons(),
            modifiers = m->modifiers(), source = m->source(),
            device = m->pointingDevice(), timestamp = m->timestamp(),
            double_click =
                m->flags().testFlag(Qt::MouseEventCreatedDoubleClick)] {
      return std::make_unique<ReplayedMouseEvent>(
          type, position, scene, global, button, buttons, modifiers, source,
          device, timestamp, double_click, *kept);
    };
  }
  if (const auto* w = dynamic_cast<const QWheelEvent*>(&event)) {
    return [kept, position = w->position(), global = w->globalPosition(),
            pixel = w->pixelDelta(), angle = w->angleDelta(),
            buttons = w->buttons(), modifiers = w->modifiers(),
            phase = w->phase(), inverted = w->inverted(), source = w->source(),
            device = w->pointingDevice(), timestamp = w->timestamp()] {
      return std::make_unique<ReplayedWheelEvent>(
          position, global, pixel, angle, buttons, modifiers, phase, inverted,
          source, device, timestamp, *kept);
    };
  }
  return [kept] { return std::unique_ptr<QEvent>(kept->clone()); };
}

// The window system's time of an input event, in milliseconds; 0 for
// events that carry none (close requests, input methods).
quint64 window_system_time(const QEvent& event) {
  const auto* input = dynamic_cast<const QInputEvent*>(&event);
  return input != nullptr ? input->timestamp() : 0;
}

// The longest pause between two inputs that the toolkit tells apart from a
// longer one (a double-click, the start of a drag, a press held, a typed
// search), and a little more.
std::chrono::milliseconds longest_measured_pause() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  const int longest = std::max(
      {hints->mouseDoubleClickInterval(), hints->startDragTime(),
       hints->mousePressAndHoldInterval(), hints->keyboardInputInterval()});
  return std::chrono::milliseconds(longest) + std::chrono::milliseconds(100);
}

// Adds `socket` to `ready`, or merges it into its entry there.
void add_ready(std::vector<SocketWatch>& ready, SocketWatch socket) {
  const auto same = std::find_if(
      ready.begin(), ready.end(),
      [&](const SocketWatch& s) { return s.socket == socket.socket; });
  if (same == ready.end()) {
    ready.push_back(socket);
  } else {
    same->read = same->read || socket.read;
    same->write = same->write || socket.write;
  }
}

}  // namespace

WindowNetworkWaiter::WindowNetworkWaiter() {
  QCoreApplication::instance()->installEventFilter(this);
  replay_timer_.setSingleShot(true);
  replay_timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&replay_timer_, &QTimer::timeout, this,
                   [this] { deliver_next(); });
}

WindowNetworkWaiter::~WindowNetworkWaiter() {
  if (busy_cursor_) QGuiApplication::restoreOverrideCursor();
}

bool WindowNetworkWaiter::on_window_thread() const {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr &&
         QThread::currentThread() == application->thread() &&
         QThread::currentThread() == thread();
}

bool WindowNetworkWaiter::idle() const {
  return transfers_ == 0 && held_.empty() && !after_command_posted_;
}

void WindowNetworkWaiter::transfer_started() {
  if (!on_window_thread()) return;
  ++transfers_;
  if (!busy_cursor_) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    busy_cursor_ = true;
  }
}

void WindowNetworkWaiter::transfer_ended() {
  if (!on_window_thread()) return;
  --transfers_;
  if (transfers_ == 0 && !after_command_posted_) {
    // Queued: it runs once the command has returned to the event loop,
    // not inside it (no event is handled until then).
    after_command_posted_ = true;
    QMetaObject::invokeMethod(this, [this] { after_command(); },
                              Qt::QueuedConnection);
  }
}

WaitOutcome WindowNetworkWaiter::wait(std::span<const SocketWatch> watches,
                                      int timeout_ms,
                                      std::vector<SocketWatch>& ready) {
  if (!on_window_thread() || transfers_ == 0) {
    return poll_sockets(watches, timeout_ms, ready);
  }
  if (close_requested_) return WaitOutcome::kCancelled;
  QEventLoop loop;
  bool woken = false;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  auto watch = [&](int socket, QSocketNotifier::Type type) {
    auto notifier = std::make_unique<QSocketNotifier>(socket, type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop,
                     [&, socket, type] {
                       add_ready(ready, SocketWatch{
                                            socket,
                                            type == QSocketNotifier::Read,
                                            type == QSocketNotifier::Write});
                       woken = true;
                       loop.quit();
                     });
    notifiers.push_back(std::move(notifier));
  };
  for (const SocketWatch& socket : watches) {
    if (socket.read) watch(socket.socket, QSocketNotifier::Read);
    if (socket.write) watch(socket.socket, QSocketNotifier::Write);
  }
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    woken = true;
    loop.quit();
  });
  if (timeout_ms >= 0) timer.start(timeout_ms);

  QEventLoop* const outer = waiting_loop_;
  waiting_loop_ = &loop;
  loop.exec();
  waiting_loop_ = outer;
  // A loop that ended without news was ended by the application quitting;
  // nothing more is waited for then.
  if (close_requested_ || !woken) return WaitOutcome::kCancelled;
  return ready.empty() ? WaitOutcome::kTimedOut : WaitOutcome::kReady;
}

bool WindowNetworkWaiter::eventFilter(QObject* receiver, QEvent* event) {
  if (event == delivering_ || !receiver->isWindowType() ||
      !event->spontaneous() || !is_user_input(event->type())) {
    return false;
  }
  // Between transfers, input is held only while earlier input waits to go
  // out; input for something that held input opened in a loop of its own
  // (a menu, say) goes to it at once, since it could not wait for that.
  if (transfers_ == 0 && (held_.empty() || delivering_ != nullptr)) {
    return false;
  }
  held_.push_back(
      HeldEvent{receiver, remaker(*event), window_system_time(*event)});
  if (event->type() == QEvent::Close) {
    close_requested_ = true;
    event->ignore();  // not closed yet; the held copy still asks to close
    if (waiting_loop_ != nullptr) waiting_loop_->quit();
    // Delivery that waits out a pause goes on at once, without it.
    if (replay_timer_.isActive()) {
      replay_timer_.stop();
      deliver_later();
    }
  }
  return true;
}

void WindowNetworkWaiter::after_command() {
  after_command_posted_ = false;
  if (transfers_ > 0) return;  // a later transfer posts it again
  if (busy_cursor_) {
    busy_cursor_ = false;
    QGuiApplication::restoreOverrideCursor();
  }
  // This was posted when the transfer ended, before the rest of the
  // command queued its own follow-up work (bringing the listing into
  // view, say): the held input goes behind that work.
  deliver_later();
}

WindowNetworkWaiter::Clock::time_point WindowNetworkWaiter::due(
    const HeldEvent& event) const {
  // A window about to close has no use for the timing of its input.
  if (close_requested_ || !last_delivered_ || event.time == 0 ||
      last_delivered_->time == 0 || event.time <= last_delivered_->time) {
    return Clock::time_point::min();
  }
  const auto pause = std::min<std::chrono::milliseconds>(
      std::chrono::milliseconds(event.time - last_delivered_->time),
      longest_measured_pause());
  return last_delivered_->at + pause;
}

void WindowNetworkWaiter::deliver_later() {
  if (held_.empty() || delivery_posted_) return;
  delivery_posted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        delivery_posted_ = false;
        deliver_next();
      },
      Qt::QueuedConnection);
}

void WindowNetworkWaiter::deliver_next() {
  // A held event that runs a loop of its own (a menu, say) is still being
  // delivered, or a command that one of them started still runs: the rest
  // waits until it returns.
  if (delivering_ != nullptr || transfers_ > 0) return;
  // Held input goes out as it came, one event after the other and with the
  // pauses between them; a command that one of them starts runs to its end,
  // and the event loop handles what was queued before, until the next goes
  // out, as it would between two inputs on an idle window.
  while (!held_.empty()) {
    const Clock::time_point now = Clock::now();
    const Clock::time_point when = due(held_.front());
    if (when > now) {
      replay_timer_.start(
          std::chrono::ceil<std::chrono::milliseconds>(when - now));
      return;
    }
    HeldEvent next = std::move(held_.front());
    held_.pop_front();
    // A window that was closed or hidden meanwhile gets no input, as the
    // window system would give it none: a click held behind a close
    // request must not start a command in a window that is gone.
    const auto* window = qobject_cast<const QWindow*>(next.receiver.data());
    if (window == nullptr || !window->isVisible()) continue;
    last_delivered_ = Delivered{next.time, now};
    const std::unique_ptr<QEvent> event = next.remake();
    delivering_ = event.get();
    // notify keeps the event spontaneous, as it was when it arrived.
    QCoreApplication::instance()->notify(next.receiver, event.get());
    delivering_ = nullptr;
    if (event->type() == QEvent::Close) close_requested_ = false;
    break;
  }
  deliver_later();
}

}  // namespace zelvora

// For window tests that send input from outside, through the X server:
// marks put into the stream of X events the toolkit reads, so that a test
// knows when the program has read (and handled) everything sent before,
// and a count of the key presses in that stream. Needs a QGuiApplication
// on the X server that DISPLAY names.
#ifndef ZELVORA_TESTS_SUPPORT_X_EVENT_MARKS_H_
#define ZELVORA_TESTS_SUPPORT_X_EVENT_MARKS_H_

#include <QAbstractNativeEventFilter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct _XDisplay;

namespace zelvora {

class XEventMarks : public QAbstractNativeEventFilter {
 public:
  // Opens a connection of its own to the X server and watches the events
  // the toolkit reads from now on. Make it on the window thread.
  XEventMarks();
  ~XEventMarks() override;
  XEventMarks(const XEventMarks&) = delete;
  XEventMarks& operator=(const XEventMarks&) = delete;

  // False when the connection could not be opened.
  bool open() const { return display_ != nullptr; }

  // Sets the keyboard's auto-repeat: the first repeat `delay_ms` after a
  // key goes down, then one every `interval_ms`.
  void set_auto_repeat(int delay_ms, int interval_ms);

  // Marks the event stream of the X window `window` and waits up to
  // `limit` until the toolkit has handed every event that the server
  // generated before the mark to the windows; true then. For another
  // thread than the window thread, whose event loop must run meanwhile.
  bool pass_mark(unsigned long window, std::chrono::milliseconds limit);

  // Asks the program to close the X window `window`, as a window manager
  // does when the user closes it (WM_DELETE_WINDOW).
  void request_close(unsigned long window);

  // The key presses the toolkit has read since the last reset.
  int key_presses() const { return key_presses_; }
  void reset_key_presses() { key_presses_ = 0; }

  bool nativeEventFilter(const QByteArray& type, void* message,
                         qintptr* result) override;

 private:
  _XDisplay* display_;
  unsigned long mark_atom_ = 0;
  long sent_ = 0;
  std::atomic<int> key_presses_{0};
  std::mutex mutex_;
  std::condition_variable passed_;
  long marks_passed_ = 0;
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_X_EVENT_MARKS_H_

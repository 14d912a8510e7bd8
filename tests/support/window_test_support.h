// Shared by the window tests: a fixture that skips without a display and
// holds one shown main window.
#ifndef ZELVORA_TESTS_SUPPORT_WINDOW_TEST_SUPPORT_H_
#define ZELVORA_TESTS_SUPPORT_WINDOW_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <functional>
#include <memory>

#include "app/window/main_window.h"
#include "platform/window/display.h"

namespace zelvora {

// True when the tests' QApplication could be made.
bool window_tests_have_display();

// Makes this process own the clipboard, holding `text`, and says whether it
// does. The X server refuses a selection asked for with a time older than the
// last owner's, as when a test beside this one took the clipboard after this
// process last heard the server's time; a property change on `window` brings
// a fresh time, and the attempt is repeated until it holds.
inline bool put_on_clipboard(QWidget* window, const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return QTest::qWaitFor(
      [&] {
        const QString title = window->windowTitle();
        window->setWindowTitle(title + QLatin1Char(' '));
        window->setWindowTitle(title);
        QCoreApplication::processEvents();
        clipboard->setText(text);
        return clipboard->ownsClipboard() && clipboard->text() == text;
      },
      20000);
}

// Holds one shown main window; skips when there is no display. A fixture
// that derives from it and has a SetUp of its own calls this one first and
// returns when IsSkipped().
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!window_tests_have_display())
      GTEST_SKIP() << x_display_problem()
                   << " (scripts/test runs these tests on its own X server)";
    window_ = std::make_unique<MainWindow>(click_handler());
    window_->show();
    // The first window of the process may be reported exposed late or not
    // at all; the checks below do not depend on it being painted.
    if (waits_for_exposure()) {
      static_cast<void>(QTest::qWaitForWindowExposed(window_.get(), 5000));
    }
  }

  // Whether SetUp gives the window a moment to be painted first.
  virtual bool waits_for_exposure() const { return true; }
  // What a click on 按钮1 runs: nothing, unless a fixture says otherwise.
  virtual std::function<void()> click_handler() const { return {}; }

  template <typename T>
  T* widget(Control control) {
    return qobject_cast<T*>(window_->control(control));
  }

  std::unique_ptr<MainWindow> window_;
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_WINDOW_TEST_SUPPORT_H_

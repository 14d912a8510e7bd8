// The tool's one window: a fixed-size top-level window holding 编辑框1,
// 编辑框3, 按钮1 and 编辑框2 as window_layout.h lays them out. It has no
// logic of its own; a click on 按钮1 runs the handler start-up gives it (the
// parse command). While a MainWindow exists it is the one that the control
// operations of control_text.h act on.
#ifndef ZELVORA_APP_WINDOW_MAIN_WINDOW_H_
#define ZELVORA_APP_WINDOW_MAIN_WINDOW_H_

#include <functional>

#include <QMargins>
#include <QWidget>

#include "app/window/control.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zelvora {

class MainWindow : public QWidget {
 public:
  // Builds the window and its controls, placed centred on the primary
  // screen, and registers it for the control operations; a click on 按钮1
  // runs `on_button1_clicked` (without one, as in tests of the window
  // alone, a click does nothing). Needs a QApplication. Only one MainWindow
  // may exist at a time.
  explicit MainWindow(std::function<void()> on_button1_clicked = {});
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The MainWindow that exists, or null.
  static MainWindow* instance();

  // The widget standing for `control`.
  QWidget* control(Control control) const;

 protected:
  // Keeps the outer size at kWindowOuterWidth x kWindowOuterHeight once the
  // window manager has framed the window, as far as the client area keeps
  // at least kClientWidth x kClientHeight; on Wayland the client area is
  // exactly that, and the frame goes around it (window_layout.h).
  // The window is never maximised: whatever asks for it (a frame's button,
  // a window manager, a call), it goes back to its normal state at once.
  bool event(QEvent* event) override;

 private:
  void build_controls(std::function<void()> on_button1_clicked);
  void fit_to_frame();
  void refuse_maximised_state();

  QLineEdit* edit1_;
  QLineEdit* edit3_;
  QPushButton* button1_;
  QPlainTextEdit* edit2_;
  // The frame margins the client size was last fitted to.
  QMargins fitted_margins_;
  bool centred_with_frame_ = false;
  bool watching_state_ = false;
};

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_MAIN_WINDOW_H_

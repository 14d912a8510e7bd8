#include "app/window/main_window.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>

#include "app/window/accessible_texts.h"
#include "app/window/hidden_selection.h"
#include "app/window/long_run_layout.h"
#include "app/window/long_text_font.h"
#include "app/window/window_layout.h"

namespace zelvora {
namespace {

MainWindow* the_main_window = nullptr;

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);

// Text and background colours of an edit box, in every colour group.
void set_box_colours(QWidget* box, const QColor& text) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, kWhite);
  box->setPalette(palette);
}

QRect rect_of(const ControlLayout& layout) {
  return QRect(layout.x, layout.y, layout.width, layout.height);
}

// The widget's name and place, from its row of the layout.
void lay_out(QWidget* widget, Control control) {
  const ControlLayout& layout = control_layout(control);
  widget->setObjectName(QString::fromUtf8(layout.name));
  widget->setGeometry(rect_of(layout));
}

QString initial_text(Control control) {
  return QString::fromUtf8(control_layout(control).initial_text);
}

QLineEdit* make_small_box(QWidget* parent, Control control) {
  auto* box = new QLineEdit(initial_text(control), parent);
  lay_out(box, control);
  box->setAlignment(Qt::AlignCenter);
  // The boxes have no length limit of their own: whatever is typed, pasted
  // or written stays whole, where the toolkit would cut it at 32 767.
  box->setMaxLength(std::numeric_limits<int>::max());
  box->setFrame(true);
  set_box_colours(box, kBlack);
  hide_selection_without_focus(box);
  keep_font_fitted(box);
  box->setCursorPosition(0);
  return box;
}

QPlainTextEdit* make_output_box(QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  // A layout that keeps a long line without spaces linear in its length.
  auto* document = new QTextDocument(box);
  document->setDocumentLayout(new LongRunLayout(document));
  box->setDocument(document);
  lay_out(box, Control::kEdit2);  // its initial text is empty
  box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  set_box_colours(box, kGrey);
  hide_selection_without_focus(box);
  return box;
}

// Names `widget` and says what it is for, to assistive technology only.
void describe(QWidget* widget, const AccessibleTexts& texts) {
  widget->setAccessibleName(QString::fromUtf8(texts.name));
  widget->setAccessibleDescription(QString::fromUtf8(texts.description));
}

// The main window as assistive technology sees it: a window (a frame), where
// the toolkit would report a plain top-level widget as a client area, which
// a screen reader announces as a "filler" with nothing to say.
QAccessibleInterface* accessible_main_window(const QString& /*class_name*/,
                                             QObject* object) {
  auto* window = dynamic_cast<MainWindow*>(object);
  if (window == nullptr) return nullptr;
  return new QAccessibleWidget(window, QAccessible::Window);
}

// Top-left corner of a window of the outer size centred on the primary
// screen, each coordinate halved with rounding toward zero.
QPoint centred_position() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->geometry() : QRect();
  return QPoint(area.x() + (area.width() - kWindowOuterWidth) / 2,
                area.y() + (area.height() - kWindowOuterHeight) / 2);
}

// The client size that goes with the frame margins `frame`: the outer size
// less the frame, but never smaller than the area the controls fill. On
// Wayland the frame is drawn around whatever size the window asks for (by
// the toolkit itself, or by the compositor, which does not say how large),
// so there the client area is the controls' area, whatever the frame.
QSize client_size(const QMargins& frame) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    return QSize(kClientWidth, kClientHeight);
  }
  return QSize(
      std::max(kWindowOuterWidth - frame.left() - frame.right(), kClientWidth),
      std::max(kWindowOuterHeight - frame.top() - frame.bottom(),
               kClientHeight));
}

}  // namespace

MainWindow::MainWindow(std::function<void()> on_button1_clicked)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  static const bool factory_installed = [] {
    QAccessible::installFactory(accessible_main_window);
    return true;
  }();
  static_cast<void>(factory_installed);
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  describe(this, kWindowAccessibleTexts);
  // The controls stand where their rectangles say, and 编辑框2's text is
  // left-aligned, whatever the direction of the user's language.
  setLayoutDirection(Qt::LeftToRight);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window,
                   QApplication::palette().color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  build_controls(std::move(on_button1_clicked));
  // Until the window manager tells the frame's size, the client area takes
  // the whole outer size.
  setFixedSize(client_size(QMargins()));
  move(centred_position());
  the_main_window = this;
}

MainWindow::~MainWindow() {
  if (the_main_window == this) the_main_window = nullptr;
}

MainWindow* MainWindow::instance() { return the_main_window; }

QWidget* MainWindow::control(Control control) const {
  switch (control) {
    case Control::kEdit1:
      return edit1_;
    case Control::kEdit2:
      return edit2_;
    case Control::kEdit3:
      return edit3_;
    case Control::kButton1:
      return button1_;
  }
  return nullptr;
}

void MainWindow::build_controls(std::function<void()> on_button1_clicked) {
  edit1_ = make_small_box(this, Control::kEdit1);
  edit3_ = make_small_box(this, Control::kEdit3);
  button1_ = new QPushButton(initial_text(Control::kButton1), this);
  lay_out(button1_, Control::kButton1);
  button1_->setAutoDefault(false);
  // The one event of the controls.
  if (on_button1_clicked) {
    connect(button1_, &QPushButton::clicked,
            [handler = std::move(on_button1_clicked)] { handler(); });
  }
  edit2_ = make_output_box(this);
  for (const ControlAccessibleTexts& row : kControlAccessibleTexts) {
    describe(control(row.control), row.texts);
  }
  setTabOrder(edit1_, edit3_);
  setTabOrder(edit3_, button1_);
  setTabOrder(button1_, edit2_);
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
      refuse_maximised_state();
      fit_to_frame();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      fit_to_frame();
      break;
    default:
      break;
  }
  return handled;
}

void MainWindow::refuse_maximised_state() {
  if (watching_state_ || windowHandle() == nullptr) return;
  watching_state_ = true;
  // The window's own state, whoever set it: a frame drawn by the toolkit
  // asks for it directly, without the widget, and a window manager's
  // request arrives as the same change. Put back at once, the window
  // system gets the request to leave the state with the one to enter it.
  // The widget keeps a state of its own, which a call on it sets first.
  QWindow* window = windowHandle();
  connect(window, &QWindow::windowStateChanged, this,
          [this, window](Qt::WindowState) {
            const Qt::WindowStates states = window->windowStates();
            if (states & Qt::WindowMaximized) {
              window->setWindowStates(states & ~Qt::WindowMaximized);
            }
            if (windowState() & Qt::WindowMaximized) {
              setWindowState(windowState() & ~Qt::WindowMaximized);
            }
          });
}

void MainWindow::fit_to_frame() {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
  if (margins == fitted_margins_) return;
  fitted_margins_ = margins;
  setFixedSize(client_size(margins));
  // The first time the frame is known the window is placed anew, so that
  // the frame, not the client area, is centred.
  if (!centred_with_frame_) {
    centred_with_frame_ = true;
    move(centred_position());
  }
}

}  // namespace zelvora

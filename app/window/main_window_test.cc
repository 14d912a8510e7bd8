#include "app/window/main_window.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "app/window/control_text.h"
#include "app/window/window_layout.h"
#include "platform/window/qt_text.h"
#include "tests/support/window_test_support.h"
#include "tests/support/window_view.h"

// Rectangles in failure messages, as "x,y widthxheight".
void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace zelvora {
namespace {

using MainWindowTest = WindowTest;

// Generous: the machine running the tests may be busy.
constexpr int kWaitMs = 20000;

// The controls: name and initial text.
struct ControlCase {
  Control control;
  const char* name;
  const char* text;
};
const ControlCase kControls[] = {
    {Control::kEdit1, "编辑框1", "播放页ID"},
    {Control::kEdit3, "编辑框3", "章节"},
    {Control::kButton1, "按钮1", "解析"},
    {Control::kEdit2, "编辑框2", ""},
};

// Where the window lays `control` out in its client area.
QRect layout_rect(Control control) {
  const ControlLayout& layout = control_layout(control);
  return QRect(layout.x, layout.y, layout.width, layout.height);
}

// The window as the window manager shows it on the screen: the client area
// and the frame around it (_NET_FRAME_EXTENTS), in screen coordinates.
struct ManagedView {
  QRect client;
  QMargins frame;
  QRect outer() const { return client.marginsAdded(frame); }
};

// The window manager's view of the X window `id`; nothing until the window
// manager has framed it.
std::optional<ManagedView> managed_view(WId id) {
  const std::optional<test_support::WindowView> view =
      test_support::window_view(std::to_string(id));
  if (!view) return std::nullopt;
  const test_support::ScreenBox& c = view->client;
  return ManagedView{QRect(c.x, c.y, c.width, c.height),
                     QMargins(view->left, view->top, view->right,
                              view->bottom)};
}

// The size of the screen as the X server reports it.
QSize root_size() {
  const std::optional<test_support::ScreenBox> screen =
      test_support::screen_area();
  return screen ? QSize(screen->width, screen->height) : QSize();
}

// Where the window should stand: its outer size, centred on the screen with
// each coordinate halved toward zero.
QRect centred_outer() {
  const QSize screen = root_size();
  return QRect((screen.width() - kWindowOuterWidth) / 2,
               (screen.height() - kWindowOuterHeight) / 2, kWindowOuterWidth,
               kWindowOuterHeight);
}

// Waits until the window manager shows the window at `outer`; the last view
// seen either way.
std::optional<ManagedView> wait_for_outer(const QWidget& window,
                                          const QRect& outer) {
  std::optional<ManagedView> view;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        view = managed_view(window.winId());
        return view && view->outer() == outer;
      },
      kWaitMs));
  return view;
}

// The screen's pixels over `client` (screen coordinates), as a person sees
// them: whatever is on top there, the window's own painting included.
QImage grab_screen(const QRect& client) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, client.x(), client.y(), client.width(), client.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The rectangle a person sees at `expected` in `image`: from a point of the
// background a few pixels outside each side (or the image's edge) towards
// the middle, the first pixel that is not of the colour `background`.
QRect seen_rect(const QImage& image, const QRect& expected,
                const QColor& background) {
  const QPoint middle = expected.center();
  const QRgb face = background.rgb();
  auto walk = [&](int x, int y, int dx, int dy) {
    x = std::clamp(x, 0, image.width() - 1);
    y = std::clamp(y, 0, image.height() - 1);
    while ((x - middle.x()) * dx < 0 || (y - middle.y()) * dy < 0) {
      if (image.pixel(x, y) != face) break;
      x += dx;
      y += dy;
    }
    return dx != 0 ? x : y;
  };
  constexpr int kOutside = 6;
  const int left = walk(expected.left() - kOutside, middle.y(), 1, 0);
  const int right = walk(expected.right() + kOutside, middle.y(), -1, 0);
  const int top = walk(middle.x(), expected.top() - kOutside, 0, 1);
  const int bottom = walk(middle.x(), expected.bottom() + kOutside, 0, -1);
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// True when every pixel of `image` in `rect` is `colour`.
bool all_pixels_are(const QImage& image, const QRect& rect,
                    const QColor& colour) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.pixel(x, y) != colour.rgb()) return false;
    }
  }
  return true;
}

// The first pixel of the client area in `image` that is not of the colour
// `face` although it lies 2 pixels or more inside the client area's edge
// and 3 pixels or more away from every control; nothing when there is none.
std::optional<QPoint> first_off_face_pixel(const QImage& image,
                                           const QColor& face) {
  for (int y = 2; y < image.height() - 2; ++y) {
    for (int x = 2; x < image.width() - 2; ++x) {
      const bool near_a_control =
          std::any_of(std::begin(kControls), std::end(kControls),
                      [&](const ControlCase& c) {
                        return layout_rect(c.control)
                            .adjusted(-3, -3, 3, 3)
                            .contains(x, y);
                      });
      if (!near_a_control && image.pixel(x, y) != face.rgb()) {
        return QPoint(x, y);
      }
    }
  }
  return std::nullopt;
}

// True when every pixel of `image` on the outline of `rect` is `colour`.
bool outline_is(const QImage& image, const QRect& rect, const QColor& colour) {
  const QRect sides[] = {
      QRect(rect.left(), rect.top(), rect.width(), 1),
      QRect(rect.left(), rect.bottom(), rect.width(), 1),
      QRect(rect.left(), rect.top(), 1, rect.height()),
      QRect(rect.right(), rect.top(), 1, rect.height()),
  };
  return std::all_of(std::begin(sides), std::end(sides), [&](const QRect& r) {
    return all_pixels_are(image, r, colour);
  });
}

TEST_F(MainWindowTest, ControlsAreAsDefined) {
  for (const ControlCase& c : kControls) {
    QWidget* control = window_->control(c.control);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->objectName(), QString::fromUtf8(c.name));
    EXPECT_TRUE(control->isVisible() && control->isEnabled()) << c.name;
    EXPECT_NE(control->focusPolicy(), Qt::NoFocus) << c.name;
    EXPECT_EQ(control->font(), window_->font()) << c.name;
    QString text;
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
      text = box->text();
      EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      EXPECT_EQ(box->cursorPosition(), 0);
      EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 0, 0));
      EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255));
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
      text = box->toPlainText();
      EXPECT_EQ(box->palette().color(QPalette::Text), QColor(128, 128, 128));
      EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255));
      EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      EXPECT_FALSE(box->isReadOnly());
      EXPECT_EQ(box->frameShadow(), QFrame::Sunken);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      text = button->text();
      EXPECT_FALSE(button->isDefault() || button->autoDefault());
    }
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
  }
}

TEST_F(MainWindowTest, WindowIsFixedWithoutMaximise) {
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("Zelvora- 有声音频解析"));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(window_->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
}

// The window cannot be maximised, whatever asks for it: the window's own
// state set directly (as a frame that the toolkit draws itself does, on
// Wayland), or the widget's. It is back in its normal state at once, at
// its fixed size.
TEST_F(MainWindowTest, RefusesTheMaximisedState) {
  struct Case {
    const char* name;
    void (*maximise)(MainWindow&);
  };
  const Case cases[] = {
      {"window_state",
       [](MainWindow& w) {
         w.windowHandle()->setWindowStates(Qt::WindowMaximized);
       }},
      {"widget_state", [](MainWindow& w) { w.showMaximized(); }},
  };
  const QSize size = window_->size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(window_->windowHandle(), nullptr);
    c.maximise(*window_);
    EXPECT_FALSE(window_->windowHandle()->windowStates() & Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window_->windowHandle()->windowStates() & Qt::WindowMaximized);
    EXPECT_FALSE(window_->isMaximized());
    EXPECT_EQ(window_->size(), size);
  }
}

// The outer size and place as the window manager shows them, once it has
// framed the window.
TEST_F(MainWindowTest, OuterFrameIsFixedAndCentredOnTheScreen) {
  const QRect expected = centred_outer();
  ASSERT_FALSE(expected.isEmpty()) << "xwininfo cannot read the screen";
  const std::optional<ManagedView> view = wait_for_outer(*window_, expected);
  ASSERT_TRUE(view.has_value()) << "the window manager never framed the window";
  EXPECT_EQ(view->outer(), expected)
      << "frame " << view->frame.left() << "," << view->frame.top() << ","
      << view->frame.right() << "," << view->frame.bottom();
}

// What a person sees in the client area: each control where the window
// lays it out, the edit boxes white, and the window's face colour between.
TEST_F(MainWindowTest, ScreenShowsTheControlsOnTheFaceColour) {
  const std::optional<ManagedView> view =
      wait_for_outer(*window_, centred_outer());
  ASSERT_TRUE(view.has_value()) << "the window manager never framed the window";
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor white(255, 255, 255);
  // Pixels a little inside each edit box's border, clear of its text.
  constexpr int kInside = 4;
  auto looks_right = [&](const QImage& image) {
    if (first_off_face_pixel(image, face)) return false;
    for (const ControlCase& c : kControls) {
      const QRect rect = layout_rect(c.control);
      if (seen_rect(image, rect, face) != rect) return false;
      if (c.control != Control::kButton1 &&
          !outline_is(image, rect.adjusted(kInside, kInside, -kInside,
                                           -kInside),
                      white))
        return false;
    }
    return true;
  };
  // Painting follows the framing; the screen is read until it shows the
  // window as defined, then checked part by part for the message.
  window_->raise();
  QImage image;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        image = grab_screen(view->client);
        return looks_right(image);
      },
      kWaitMs));
  ASSERT_FALSE(image.isNull());
  const std::optional<QPoint> off_face = first_off_face_pixel(image, face);
  EXPECT_FALSE(off_face.has_value())
      << "not the face colour between the controls at " << off_face->x()
      << "," << off_face->y();
  for (const ControlCase& c : kControls) {
    const QRect rect = layout_rect(c.control);
    EXPECT_EQ(seen_rect(image, rect, face), rect) << c.name;
    if (c.control != Control::kButton1) {
      EXPECT_TRUE(outline_is(
          image, rect.adjusted(kInside, kInside, -kInside, -kInside), white))
          << c.name << " is not white inside its border";
    }
  }
}

TEST_F(MainWindowTest, SelectionShowsOnlyWithFocus) {
  auto* box = qobject_cast<QPlainTextEdit*>(window_->control(Control::kEdit2));
  box->setPlainText("selected");
  box->selectAll();
  auto selection_hidden = [box] {
    return box->palette().color(QPalette::Highlight) ==
           box->palette().color(QPalette::Base);
  };
  window_->control(Control::kEdit1)->setFocus();
  EXPECT_TRUE(QTest::qWaitFor(selection_hidden, kWaitMs));
  box->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !selection_hidden(); }, kWaitMs));
  EXPECT_TRUE(box->textCursor().hasSelection());
}

// Compares long texts without printing them whole on a mismatch.
void expect_same_long_text(const Text& got, const Text& expected) {
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "first bytes: " << got.substr(0, 40);
}

// The edit boxes have no length limit of their own: a long paste stays
// whole and reads back whole, and so does a long text written by the tool.
TEST_F(MainWindowTest, EditBoxesKeepLongTextWhole) {
  // 100 000 characters, some of them Chinese, none a line break.
  QString pasted;
  for (int i = 0; i < 25000; ++i) pasted += QString::fromUtf8("ab有c");
  ASSERT_EQ(pasted.size(), 100000);
  const Text pasted_gbk = qstring_to_text(pasted);
  for (Control control : {Control::kEdit1, Control::kEdit3, Control::kEdit2}) {
    SCOPED_TRACE(window_->control(control)->objectName().toStdString());
    write_control_text(control, "");
    QWidget* box = window_->control(control);
    box->setFocus();
    ASSERT_TRUE(put_on_clipboard(window_.get(), pasted));
    QTest::keySequence(box, QKeySequence::Paste);
    expect_same_long_text(read_control_text(control), pasted_gbk);
    write_control_text(control, pasted_gbk + "x");
    expect_same_long_text(read_control_text(control), pasted_gbk + "x");
    append_control_text(control, "y");
    expect_same_long_text(read_control_text(control), pasted_gbk + "xy");
  }
}

}  // namespace
}  // namespace zelvora

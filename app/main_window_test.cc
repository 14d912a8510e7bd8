/*
 * Checks the main window that the WindowTest fixture builds, through window_ and the control
 * helpers. It compares each control's name, place, text, colours and behaviour with fixed values.
 * It then checks the title, the fixed size, the window flags, and the framed size and centring
 * once a window manager has framed the window. It also checks that the selection in 编辑框2 shows
 * only while the box has focus, and that every edit box keeps a 100 000-character text whole
 * through a paste and through the read, write and append helpers.
 */
#include "app/main_window.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/control_text.h"
#include "app/window_test_support.h"
#include "platform/qt_text.h"

namespace zelvora {
namespace {

using MainWindowTest = WindowTest;

// Each row gives a control's expected object name, geometry and starting text.
TEST_F(MainWindowTest, ControlsStandWhereAndAsDefined) {
  struct Case {
    Control control;
    const char* name;
    QRect geometry;
    const char* text;
  };
  const Case cases[] = {
      {Control::kEdit1, "编辑框1", QRect(72, 24, 80, 32), "播放页ID"},
      {Control::kEdit3, "编辑框3", QRect(216, 24, 80, 32), "章节"},
      {Control::kButton1, "按钮1", QRect(352, 23, 80, 32), "解析"},
      {Control::kEdit2, "编辑框2", QRect(0, 72, 488, 344), ""},
  };
  for (const Case& c : cases) {
    QWidget* control = window_->control(c.control);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->objectName(), QString::fromUtf8(c.name));
    EXPECT_EQ(control->geometry(), c.geometry) << c.name;
    EXPECT_TRUE(control->isVisible() && control->isEnabled()) << c.name;
    // Every control must be able to take focus.
    EXPECT_NE(control->focusPolicy(), Qt::NoFocus) << c.name;
    EXPECT_EQ(control->font(), window_->font()) << c.name;
    QString text;
    // The widget type picks which checks apply; a type that matches no branch leaves `text` empty.
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
      text = box->text();
      // Only the horizontal bits are compared, so vertical alignment may be anything.
      EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      EXPECT_EQ(box->cursorPosition(), 0);
      EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0, 0, 0));
      EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255));
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
      text = box->toPlainText();
      // 编辑框2 writes in grey on white, unlike the single-line boxes' black.
      EXPECT_EQ(box->palette().color(QPalette::Text), QColor(128, 128, 128));
      EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255));
      // Both scroll bars stay off while lines wrap at the widget's width.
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
  // An equal minimum and maximum size means the window cannot be resized.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const Qt::WindowFlags flags = window_->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(window_->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
}

// The outer size and place, once the window manager has framed the window.
TEST_F(MainWindowTest, OuterSizeIsFixedAndCentred) {
  // Waits up to 10 s, in 20 ms steps, for the frame geometry to grow past the inner one as the
  // sign of framing, then 200 ms more for the position to settle.
  QDeadlineTimer deadline(10000);
  while (window_->frameGeometry().size() == window_->geometry().size() &&
         !deadline.hasExpired())
    QTest::qWait(20);
  QTest::qWait(200);
  const QRect outer = window_->frameGeometry();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(outer.size(), QSize(493, 446));
  // Integer halves of the spare room on a 1920×1080 primary screen give (713, 317); the check
  // takes the screen's origin to be (0, 0).
  EXPECT_EQ(outer.topLeft(), QPoint((screen.width() - 493) / 2,
                                    (screen.height() - 446) / 2));
}

TEST_F(MainWindowTest, SelectionShowsOnlyWithFocus) {
  auto* box = qobject_cast<QPlainTextEdit*>(window_->control(Control::kEdit2));
  box->setPlainText("selected");
  box->selectAll();
  window_->control(Control::kEdit1)->setFocus();
  QCoreApplication::processEvents();
  // Without focus the highlight colour equals the base colour, so the selection cannot be seen.
  EXPECT_EQ(box->palette().color(QPalette::Highlight),
            box->palette().color(QPalette::Base));
  box->setFocus();
  QCoreApplication::processEvents();
  EXPECT_NE(box->palette().color(QPalette::Highlight),
            box->palette().color(QPalette::Base));
  // Taking focus back shows the selection that was kept all along.
  EXPECT_TRUE(box->textCursor().hasSelection());
}

// Compares long texts without printing them whole on a mismatch.
void expect_same_long_text(const Text& got, const Text& expected) {
  // The sizes are compared first so that a mismatch reports both lengths. The texts are compared
  // inside EXPECT_TRUE so that only 40 bytes get printed.
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "first bytes: " << got.substr(0, 40);
}

// The edit boxes have no length limit of their own: a long paste stays
// whole and reads back whole, and so does a long text written by the tool.
TEST_F(MainWindowTest, EditBoxesKeepLongTextWhole) {
  // 100 000 characters, some of them Chinese, none a line break.
  QString pasted;
  // Each "ab有c" is 4 UTF-16 units, so 25 000 copies make 100 000.
  for (int i = 0; i < 25000; ++i) pasted += QString::fromUtf8("ab有c");
  ASSERT_EQ(pasted.size(), 100000);
  const Text pasted_gbk = qstring_to_text(pasted);
  for (Control control : {Control::kEdit1, Control::kEdit3, Control::kEdit2}) {
    SCOPED_TRACE(window_->control(control)->objectName().toStdString());
    // Empties the box so that the paste makes up its whole text.
    write_control_text(control, "");
    QWidget* box = window_->control(control);
    box->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    // Pasting through the key sequence goes through the box's own input path, where a length limit
    // would cut the text.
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

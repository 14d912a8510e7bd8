/*
 * Drives read_control_text, write_control_text and append_control_text against the fixture's
 * window. The tests cover line breaks in the multi-line box, GBK kept in the small boxes and
 * button, appends that skip past a selection and leave no undo, scrolling, and a missing window.
 */
#include "app/control_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/window_test_support.h"

namespace zelvora {
namespace {

using ControlTextTest = WindowTest;

// "有声" in GBK.
const Text kGbk = "\xD3\xD0\xC9\xF9";

TEST_F(ControlTextTest, MultiLineBoxReadsLineBreaksAsCrLf) {
  struct Case {
    Text written;
    Text read;
  };
  // Each break reads back as CR LF whatever form it was written in, so "a\nb\rc" reads
  // "a\r\nb\r\nc". A trailing break survives.
  const Case cases[] = {
      {"", ""},
      {"a\r\nb", "a\r\nb"},
      {"a\nb\rc", "a\r\nb\r\nc"},
      {"x\r\n", "x\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {kGbk + "\r\n" + kGbk, kGbk + "\r\n" + kGbk},
  };
  for (const Case& c : cases) {
    write_control_text(Control::kEdit2, c.written);
    EXPECT_EQ(read_control_text(Control::kEdit2), c.read) << c.written;
  }
}

TEST_F(ControlTextTest, SmallBoxesAndButtonKeepTextAsWritten) {
  // The button keeps this text; the append to it at the end changes nothing.
  EXPECT_EQ(read_control_text(Control::kButton1), "\xBD\xE2\xCE\xF6");  // 解析
  for (Control control : {Control::kEdit1, Control::kEdit3}) {
    write_control_text(control, "id " + kGbk);
    EXPECT_EQ(read_control_text(control), "id " + kGbk);
    EXPECT_EQ(widget<QLineEdit>(control)->cursorPosition(), 0);
    append_control_text(control, "7");
    EXPECT_EQ(read_control_text(control), "id " + kGbk + "7");
    // The append replaced the text whole, leaving nothing to undo.
    EXPECT_FALSE(widget<QLineEdit>(control)->isUndoAvailable());
  }
  append_control_text(Control::kButton1, "x");
  EXPECT_EQ(read_control_text(Control::kButton1), "\xBD\xE2\xCE\xF6");
}

TEST_F(ControlTextTest, AppendGoesToTheEndPastAUserSelection) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  write_control_text(Control::kEdit2, "abc\r\ndef");
  box->setFocus();
  QTest::keyClicks(box, "typed");  // leaves an undoable edit at the start
  QTextCursor selection = box->textCursor();
  // Selects "ype" of "typedabc". The appends must leave it in place and go to the end with no
  // selection.
  selection.setPosition(1);
  selection.setPosition(4, QTextCursor::KeepAnchor);
  box->setTextCursor(selection);

  append_control_text(Control::kEdit2, "v1\r\n");
  append_control_text(Control::kEdit2, "v2\r\n");

  EXPECT_EQ(read_control_text(Control::kEdit2), "typedabc\r\ndefv1\r\nv2\r\n");
  EXPECT_FALSE(box->textCursor().hasSelection());
  EXPECT_TRUE(box->textCursor().atEnd());
  // Switching undo off for each insertion emptied the history, dropping the typed edit's undo too.
  EXPECT_FALSE(box->document()->isUndoAvailable());
}

TEST_F(ControlTextTest, AppendKeepsTheCaretInView) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  for (int i = 0; i < 300; ++i) append_control_text(Control::kEdit2, "line\r\n");
  // The scroll is queued, so it happens only here. With 300 lines overflowing the box, the
  // viewport's top then shows a later block than the first.
  QCoreApplication::processEvents();
  EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect()));
  EXPECT_GT(box->cursorForPosition(QPoint(0, 0)).blockNumber(), 0);
}

TEST_F(ControlTextTest, NoWindowReadsEmptyAndIgnoresWrites) {
  // With the window destroyed, no control is found: writes and appends do nothing and a read is
  // empty.
  window_.reset();
  write_control_text(Control::kEdit1, "x");
  append_control_text(Control::kEdit2, "x");
  EXPECT_EQ(read_control_text(Control::kEdit1), "");
}

}  // namespace
}  // namespace zelvora

/*
 * Checks the control operations on a shown main window: how the multi-line box converts line
 * breaks, how the single-line boxes and the button keep their text, and where an append goes and
 * what it leaves behind. AppendSequenceTest runs each sequence of steps twice, each time on a new
 * window. In one run a control operation brings every append into the box at once; in the other
 * the appends are gathered. It then requires the same box state after every non-append step. The
 * last tests cover appends to a box that is gone and operations with no window open.
 */
#include "app/window/control_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

using ControlTextTest = WindowTest;

// "有声" in GBK.
const Text kGbk = "\xD3\xD0\xC9\xF9";

// Writing turns CR LF, a lone LF and a lone CR each into one break, and reading gives each break
// back as CR LF. So "a\nb\rc" reads as "a\r\nb\r\nc", and trailing or empty lines survive.
TEST_F(ControlTextTest, MultiLineBoxReadsLineBreaksAsCrLf) {
  struct Case {
    Text written;
    Text read;
  };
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

// Writing leaves the caret at 0, and append replaces the whole line-edit text with setText, so
// nothing is left to undo. An append to the button changes nothing.
TEST_F(ControlTextTest, SmallBoxesAndButtonKeepTextAsWritten) {
  EXPECT_EQ(read_control_text(Control::kButton1), "\xBD\xE2\xCE\xF6");  // 解析
  for (Control control : {Control::kEdit1, Control::kEdit3}) {
    write_control_text(control, "id " + kGbk);
    EXPECT_EQ(read_control_text(control), "id " + kGbk);
    EXPECT_EQ(widget<QLineEdit>(control)->cursorPosition(), 0);
    append_control_text(control, "7");
    EXPECT_EQ(read_control_text(control), "id " + kGbk + "7");
    EXPECT_FALSE(widget<QLineEdit>(control)->isUndoAvailable());
  }
  append_control_text(Control::kButton1, "x");
  EXPECT_EQ(read_control_text(Control::kButton1), "\xBD\xE2\xCE\xF6");
}

// The selection from position 1 to 4 lies inside the typed text. Appending drops it and moves the
// caret to the end, and inserting with undo switched off also empties the undo history that the
// typing left.
TEST_F(ControlTextTest, AppendGoesToTheEndPastAUserSelection) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  write_control_text(Control::kEdit2, "abc\r\ndef");
  box->setFocus();
  QTest::keyClicks(box, "typed");  // leaves an undoable edit at the start
  QTextCursor selection = box->textCursor();
  selection.setPosition(1);
  selection.setPosition(4, QTextCursor::KeepAnchor);
  box->setTextCursor(selection);

  append_control_text(Control::kEdit2, "v1\r\n");
  append_control_text(Control::kEdit2, "v2\r\n");

  EXPECT_EQ(read_control_text(Control::kEdit2), "typedabc\r\ndefv1\r\nv2\r\n");
  EXPECT_FALSE(box->textCursor().hasSelection());
  EXPECT_TRUE(box->textCursor().atEnd());
  EXPECT_FALSE(box->document()->isUndoAvailable());
}

// The 300 appends stay gathered until processEvents: the filter flushes them first, then the
// queued scroll runs. The top-left position lying past block 0 shows that the box scrolled.
TEST_F(ControlTextTest, AppendKeepsTheCaretInView) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  for (int i = 0; i < 300; ++i) append_control_text(Control::kEdit2, "line\r\n");
  QCoreApplication::processEvents();
  EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect()));
  EXPECT_GT(box->cursorForPosition(QPoint(0, 0)).blockNumber(), 0);
}

// What someone looking at 编辑框2 can tell apart.
struct BoxState {
  QString text;
  int caret;
  int anchor;
  bool undo;
  bool redo;
  int scroll;

  friend bool operator==(const BoxState&, const BoxState&) = default;
};

std::ostream& operator<<(std::ostream& out, const BoxState& s) {
  return out << "caret " << s.caret << " anchor " << s.anchor << " undo "
             << s.undo << " redo " << s.redo << " scroll " << s.scroll
             << " text of " << s.text.size() << " ending \""
             << s.text.right(24).toStdString() << "\"";
}

// Reads the widget directly without a control operation, so it sees only what has reached the box.
// Its raw text keeps the document's own separators.
BoxState state_of(QPlainTextEdit& box) {
  const QTextCursor caret = box.textCursor();
  return {box.document()->toRawText(),    caret.position(),
          caret.anchor(),                 box.document()->isUndoAvailable(),
          box.document()->isRedoAvailable(), box.verticalScrollBar()->value()};
}

// One step of a sequence: an append of `text` to 编辑框2, or, when `act` is
// set, anything else done to the window, after which the box is looked at.
struct Step {
  Text text;
  std::function<void(QPlainTextEdit&)> act;
};

// An act step carries an empty text that run never appends, because run checks act first.
Step append(Text text) { return {std::move(text), nullptr}; }
Step act(std::function<void(QPlainTextEdit&)> what) { return {"", what}; }

std::vector<Step> lines(int count, const Text& prefix) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i)
    steps.push_back(append(prefix + std::to_string(i) + "\r\n"));
  return steps;
}

// Letting the event loop run makes the filter flush before each event and runs any queued scroll.
const Step kEvents = act([](QPlainTextEdit&) {
  QCoreApplication::processEvents();
});
// A control operation, so it flushes; the text it reads is thrown away.
const Step kRead = act([](QPlainTextEdit&) {
  static_cast<void>(read_control_text(Control::kEdit2));
});

// Focus comes first so the key clicks go to the box.
void keys(QPlainTextEdit& box, std::initializer_list<QKeyCombination> keys) {
  box.setFocus();
  for (QKeyCombination key : keys)
    QTest::keyClick(&box, key.key(), key.keyboardModifiers());
}

// Runs `steps` on a new window and returns the box as it was after each
// step that is not an append. With `one_by_one`, each append is brought
// into the box before the next step by another control operation.
class AppendSequenceTest : public ControlTextTest {
 protected:
  // Each run replaces window_ with a new window, so both runs of a case start from an empty box.
  // The final state is taken after the event loop has run.
  std::vector<BoxState> run(const std::vector<Step>& steps, bool one_by_one) {
    window_ = std::make_unique<MainWindow>();
    window_->show();
    static_cast<void>(QTest::qWaitForWindowExposed(window_.get(), 5000));
    QCoreApplication::processEvents();
    auto& box = *widget<QPlainTextEdit>(Control::kEdit2);
    std::vector<BoxState> seen;
    for (const Step& step : steps) {
      if (step.act) {
        step.act(box);
        seen.push_back(state_of(box));
      } else {
        append_control_text(Control::kEdit2, step.text);
        // Reading 编辑框1 is a control operation, so each append reaches the box before the next
        // step.
        if (one_by_one) static_cast<void>(read_control_text(Control::kEdit1));
      }
    }
    QCoreApplication::processEvents();
    seen.push_back(state_of(box));
    return seen;
  }
};

TEST_F(AppendSequenceTest, GatheredAppendsLookLikeAppendsOneByOne) {
  auto join = [](std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Text long_line(2000, 'w');
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"many lines, then the event loop", join({lines(80, "a"), {kEvents}})},
      {"reads and writes between appends",
       join({lines(30, "b"), {kRead}, lines(30, "c"),
             {act([](QPlainTextEdit&) {
               write_control_text(Control::kEdit2, "w1\r\nw2");
             })},
             lines(40, kGbk), {kEvents}})},
      {"a user selection and typing, then appends",
       join({lines(50, "d"), {kEvents},
             {act([](QPlainTextEdit& box) {
               // Selects from the start over part of the text and types over it. The appends that
               // follow must drop this selection and the undo history the typing made.
               keys(box, {Qt::ControlModifier | Qt::Key_Home,
                          Qt::ShiftModifier | Qt::Key_Down,
                          Qt::ShiftModifier | Qt::Key_Right});
               QTest::keyClicks(&box, "typed");
             })},
             lines(50, "e"), {kEvents}})},
      {"keys pressed straight after appends reach the whole text",
       join({lines(40, "f"),
             {act([](QPlainTextEdit& box) {
               // The key events are preceded by a flush, so Ctrl+Z and the Shift+Up selection act
               // on a text that already holds the 40 appended lines.
               keys(box, {Qt::ControlModifier | Qt::Key_Z,
                          Qt::ShiftModifier | Qt::Key_Up,
                          Qt::ShiftModifier | Qt::Key_Up});
             })},
             lines(40, "g"),
             {act([](QPlainTextEdit& box) {
               keys(box, {Qt::ControlModifier | Qt::Key_Home});
             })},
             {kEvents}})},
      {"an empty append still takes the selection and the undo history",
       join({{act([](QPlainTextEdit& box) {
               QTest::keyClicks(&box, "typed");
               // The empty append still sets the pending flag, so the flush moves the caret to the
               // end and empties the undo history.
               keys(box, {Qt::ShiftModifier | Qt::Key_Home});
             })},
             {append("")},
             {kRead}})},
      {"line ends and characters split between appends",
       {append("a\r"), append("\nb\r"), append("c\xD6"), append("\xD0"),
        append(kGbk), append("\n"), kRead}},
      {"long wrapped lines", {append(long_line), append("\r\n" + long_line),
                              kEvents, append(long_line), kEvents}},
  };
  // In the split case, "a\r" followed by "\nb\r" gives two breaks in both runs, because each
  // append converts its own line ends. The bytes split across "c\xD6" and "\xD0" are likewise
  // decoded piece by piece in both runs.
  for (const auto& c : cases) {
    const std::vector<BoxState> one_by_one = run(c.steps, true);
    const std::vector<BoxState> gathered = run(c.steps, false);
    EXPECT_EQ(gathered, one_by_one) << c.what;
  }
}

// "lost" waits for the first window's box. Once that window is replaced, the guarded pointer is
// null and the flush drops the text, so the new box reads empty.
TEST_F(ControlTextTest, AppendsToABoxThatIsGoneAreDropped) {
  append_control_text(Control::kEdit2, "lost\r\n");
  window_ = std::make_unique<MainWindow>();
  QCoreApplication::processEvents();
  EXPECT_EQ(read_control_text(Control::kEdit2), "");
  append_control_text(Control::kEdit2, "kept\r\n");
  EXPECT_EQ(read_control_text(Control::kEdit2), "kept\r\n");
}

// With no window the control lookup gives null, so writing and appending do nothing and reading
// gives an empty Text.
TEST_F(ControlTextTest, NoWindowReadsEmptyAndIgnoresWrites) {
  window_.reset();
  write_control_text(Control::kEdit1, "x");
  append_control_text(Control::kEdit2, "x");
  EXPECT_EQ(read_control_text(Control::kEdit1), "");
}

}  // namespace
}  // namespace zelvora

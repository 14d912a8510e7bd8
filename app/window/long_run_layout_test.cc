#include "app/window/long_run_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

#include "app/window/control_text.h"
#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

// `length` letters without a break opportunity between them.
QString letters(int length) {
  QString run;
  for (int i = 0; i < length; ++i) run += QChar(u'a' + i % 26);
  return run;
}

// `count` copies of `word` joined by spaces.
QString words(const QString& word, int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << word;
  return list.join(u' ');
}

TEST(LongUnbrokenRunTest, Table) {
  const int n = kLongestWordWrappedRun;
  struct Case {
    const char* name;
    QString text;
    bool long_run;
  };
  const Case cases[] = {
      {"empty", QString(), false},
      {"short run", letters(10), false},
      {"run of the limit", letters(n), false},
      {"run one past the limit", letters(n + 1), true},
      {"many short words", words(letters(20), 500), false},
      {"long run after words", words(letters(20), 100) + " " + letters(n + 1),
       true},
      {"long run before words", letters(n + 1) + " " + words("ab", 10), true},
      {"long run between words",
       "ab " + letters(n * 3) + " " + words("cd", 10), true},
      // A break opportunity follows the space behind a word.
      {"words with their space at the limit", words(letters(n - 1), 5),
       false},
      {"words with their space past the limit", words(letters(n), 5), true},
      // Chinese text may break between any two characters.
      {"Chinese text", QString(n * 3, QChar(0x6709)), false},
      {"digits in one run", QString(n + 1, QChar(u'7')), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_long_unbroken_run(c.text), c.long_run) << c.name;
  }
}

using LongRunLayoutTest = WindowTest;

// The block of 编辑框2 that begins with `start`, laid out.
QTextBlock laid_out_block(QPlainTextEdit* box, const QString& start) {
  for (QTextBlock block = box->document()->firstBlock(); block.isValid();
       block = block.next()) {
    if (block.text().startsWith(start)) {
      box->document()->documentLayout()->blockBoundingRect(block);
      return block;
    }
  }
  return QTextBlock();
}

// Every line fits inside the box, and a block longer than one line wraps.
void expect_wrapped_inside(QPlainTextEdit* box, const QTextBlock& block) {
  QTextLayout* layout = block.layout();
  ASSERT_GT(layout->lineCount(), 1);
  const qreal width = box->viewport()->width();
  for (int i = 0; i < layout->lineCount(); ++i) {
    EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width) << "line " << i;
  }
}

TEST_F(LongRunLayoutTest, LongRunsWrapAnywhereAndWordsWrapWhole) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  const QString run = "R" + letters(20000);
  const QString spaced = "W" + words("abcdefg", 300);
  const QString mixed = "M" + words("xyz", 20) + " " + letters(5000);
  write_control_text(Control::kEdit2, "");
  for (const QString& line : {run, spaced, mixed}) {
    append_control_text(Control::kEdit2, line.toStdString() + "\r\n");
  }
  // What the box holds reads back unchanged.
  EXPECT_EQ(read_control_text(Control::kEdit2),
            (run + "\r\n" + spaced + "\r\n" + mixed + "\r\n").toStdString());

  struct Case {
    const char* name;
    QString start;
    QTextOption::WrapMode mode;
  };
  const Case cases[] = {
      {"unbroken run", "R", QTextOption::WrapAnywhere},
      {"spaced words", "W", QTextOption::WrapAtWordBoundaryOrAnywhere},
      {"words and a long run", "M", QTextOption::WrapAnywhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QTextBlock block = laid_out_block(box, c.start);
    ASSERT_TRUE(block.isValid());
    EXPECT_EQ(block.layout()->textOption().wrapMode(), c.mode);
    expect_wrapped_inside(box, block);
  }
  // Spaced words wrap whole: every line but the first begins a word.
  const QTextBlock block = laid_out_block(box, "W");
  for (int i = 1; i < block.layout()->lineCount(); ++i) {
    const int start = block.layout()->lineAt(i).textStart();
    EXPECT_EQ(block.text().at(start - 1), QChar(u' ')) << "line " << i;
  }
  // The box's own wrap mode is what the document keeps.
  EXPECT_EQ(box->document()->defaultTextOption().wrapMode(),
            QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Writes `run` and a line after it into 编辑框2 and puts the focused box's
// caret at the end of the run.
void write_run_and_focus_its_end(QPlainTextEdit* box, const QString& run) {
  write_control_text(Control::kEdit2, run.toStdString() + "\r\nnext");
  QTextCursor caret(box->document()->firstBlock());
  caret.movePosition(QTextCursor::EndOfBlock);
  box->setTextCursor(caret);
  box->setFocus();
}

TEST_F(LongRunLayoutTest, TypingOnALongRunKeepsItWrappedAnywhere) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  const QString run = letters(20000);
  write_run_and_focus_its_end(box, run);
  QTest::keyClicks(box, "xy");
  const QTextBlock block = box->document()->firstBlock();
  EXPECT_EQ(block.text(), run + "xy");
  EXPECT_EQ(block.layout()->textOption().wrapMode(), QTextOption::WrapAnywhere);
  expect_wrapped_inside(box, block);
  EXPECT_EQ(read_control_text(Control::kEdit2),
            (run + "xy\r\nnext").toStdString());
}

// Every block of 编辑框2, laid out: it is marked as holding a long unbroken
// run exactly when its text holds one, it breaks anywhere exactly then, and
// each of its lines fits inside the box.
void expect_marks_follow_text(QPlainTextEdit* box) {
  const qreal width = box->viewport()->width();
  for (QTextBlock block = box->document()->firstBlock(); block.isValid();
       block = block.next()) {
    SCOPED_TRACE("block " + std::to_string(block.blockNumber()) + " of " +
                 std::to_string(block.length()) + " characters");
    box->document()->documentLayout()->blockBoundingRect(block);
    const bool long_run = has_long_unbroken_run(block.text());
    EXPECT_EQ(is_long_run_block(block), long_run);
    // What the box's layout keeps of the block is what the block has.
    EXPECT_EQ(block.lineCount(), block.layout()->lineCount());
    EXPECT_EQ(block.layout()->textOption().wrapMode(),
              long_run ? QTextOption::WrapAnywhere
                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
      EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), width)
          << "line " << i;
    }
  }
}

// A cursor in 编辑框2 at `offset` in the block that begins with `start`.
QTextCursor cursor_in(QPlainTextEdit* box, const QString& start, int offset) {
  for (QTextBlock block = box->document()->firstBlock(); block.isValid();
       block = block.next()) {
    if (block.text().startsWith(start)) {
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + offset);
      return cursor;
    }
  }
  ADD_FAILURE() << "no block begins with " << start.toStdString();
  return QTextCursor(box->document());
}

// Edits that make a block hold a long run, or no longer hold one, each
// after the ones before it.
TEST_F(LongRunLayoutTest, MarksFollowTheTextThroughEdits) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  write_control_text(Control::kEdit2, "");
  for (const QString& line :
       {"R" + letters(20000), "W" + words("abcdefg", 300), QString("short")}) {
    append_control_text(Control::kEdit2, line.toStdString() + "\r\n");
  }
  read_control_text(Control::kEdit2);  // the appends reach the box
  expect_marks_follow_text(box);

  struct Step {
    const char* name;
    std::function<void()> edit;
  };
  const Step steps[] = {
      {"a run split into two long runs",
       [&] { cursor_in(box, "R", 10000).insertBlock(); }},
      {"a short head split off a run",
       [&] {
         QTextCursor cursor = cursor_in(box, "R", 0);
         cursor.movePosition(QTextCursor::NextBlock);
         cursor.movePosition(QTextCursor::NextCharacter,
                             QTextCursor::MoveAnchor, 500);
         cursor.insertText(QString(QChar::ParagraphSeparator) + "T");
       }},
      {"a run replaced by words",
       [&] {
         QTextCursor cursor = cursor_in(box, "T", 0);
         cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         cursor.insertText("T" + words("abc", 3000));
       }},
      {"the replacement undone", [&] { box->document()->undo(); }},
      {"a run pasted into a short line",
       [&] { cursor_in(box, "short", 5).insertText(letters(5000)); }},
      {"the short head joined to the run after it",
       [&] {
         QTextCursor cursor = cursor_in(box, "T", 0);
         cursor.movePosition(QTextCursor::PreviousCharacter);
         cursor.deleteChar();
       }},
      {"a run cut down to a short one",
       [&] {
         QTextCursor cursor = cursor_in(box, "R", 900);
         cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         cursor.removeSelectedText();
       }},
      {"the whole text replaced by one run",
       [&] {
         write_control_text(Control::kEdit2,
                            ("R" + letters(20000)).toStdString());
       }},
      {"the whole text replaced by one line of words",
       [&] {
         write_control_text(Control::kEdit2,
                            ("W" + words("abc", 3000)).toStdString());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit();
    expect_marks_follow_text(box);
  }
}

// An input method puts formats of its own on the block it composes in; the
// block that holds a long run stays marked and wraps anywhere meanwhile.
TEST_F(LongRunLayoutTest, InputMethodFormatsKeepTheMark) {
  auto* box = widget<QPlainTextEdit>(Control::kEdit2);
  const QString run = letters(20000);
  write_run_and_focus_its_end(box, run);
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  QInputMethodEvent compose("zz",
                            {{QInputMethodEvent::TextFormat, 0, 2, underline}});
  QCoreApplication::sendEvent(box, &compose);
  const QTextBlock block = box->document()->firstBlock();
  EXPECT_EQ(block.layout()->preeditAreaText(), "zz");
  EXPECT_FALSE(block.layout()->formats().isEmpty());
  expect_marks_follow_text(box);

  QInputMethodEvent commit;
  commit.setCommitString("zz");
  QCoreApplication::sendEvent(box, &commit);
  expect_marks_follow_text(box);
  EXPECT_EQ(read_control_text(Control::kEdit2),
            (run + "zz\r\nnext").toStdString());
}

}  // namespace
}  // namespace zelvora

#include "app/control_text.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include "app/main_window.h"
#include "platform/qt_text.h"

namespace zelvora {
namespace {

QWidget* find_control(Control control) {
  MainWindow* window = MainWindow::instance();
  return window != nullptr ? window->control(control) : nullptr;
}

// The multi-line box's text with each line break as CR LF. The document
// separates its lines with U+2029 (and soft breaks with U+2028).
QString multi_line_text(const QPlainTextEdit& box) {
  QString text = box.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

// `text` with each CR LF, lone CR and lone LF as the one line break the
// multi-line box knows.
QString with_plain_line_breaks(const Text& text) {
  QString string = text_to_qstring(text);
  string.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  string.replace(QChar(u'\r'), QChar(u'\n'));
  return string;
}

// Brings the caret into view once control is back in the event loop, for
// all the appends made before then together: nothing is painted in between,
// and laying out every appended line only to scroll past it would double
// what an append costs.
void scroll_caret_into_view(QPlainTextEdit* box) {
  static constexpr char kScrollPending[] = "zelvoraScrollPending";
  if (box->property(kScrollPending).toBool()) return;
  box->setProperty(kScrollPending, true);
  QMetaObject::invokeMethod(
      box,
      [box] {
        box->setProperty(kScrollPending, false);
        box->ensureCursorVisible();
      },
      Qt::QueuedConnection);
}

void append_to_multi_line_box(QPlainTextEdit* box, const Text& text) {
  // The caret goes to the end with nothing selected; after an earlier
  // append it is there already.
  const QTextCursor caret = box->textCursor();
  if (!caret.atEnd() || caret.hasSelection()) {
    box->moveCursor(QTextCursor::End);
  }
  // Inserting with the undo history switched off also empties it, so that
  // no undo can take the insertion back out. The caret ends up behind the
  // inserted text.
  QTextDocument* document = box->document();
  document->setUndoRedoEnabled(false);
  box->insertPlainText(with_plain_line_breaks(text));
  document->setUndoRedoEnabled(true);
  scroll_caret_into_view(box);
}

void append_to_single_line_box(QLineEdit* box, const Text& text) {
  // A single-line box holds little text; replacing it whole also drops its
  // undo history, as the insertion must not be undoable.
  box->setText(box->text() + text_to_qstring(text));
  box->end(false);
}

}  // namespace

Text read_control_text(Control control) {
  QWidget* widget = find_control(control);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
    return qstring_to_text(multi_line_text(*box));
  if (auto* box = qobject_cast<QLineEdit*>(widget))
    return qstring_to_text(box->text());
  if (auto* button = qobject_cast<QPushButton*>(widget))
    return qstring_to_text(button->text());
  return Text();
}

void write_control_text(Control control, const Text& text) {
  QWidget* widget = find_control(control);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    box->setPlainText(with_plain_line_breaks(text));
    box->moveCursor(QTextCursor::Start);
  } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
    box->setText(text_to_qstring(text));
    box->setCursorPosition(0);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text_to_qstring(text));
  }
}

void append_control_text(Control control, const Text& text) {
  QWidget* widget = find_control(control);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
    append_to_multi_line_box(box, text);
  else if (auto* box = qobject_cast<QLineEdit*>(widget))
    append_to_single_line_box(box, text);
}

}  // namespace zelvora

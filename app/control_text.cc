#include "app/control_text.h"

#include <QLineEdit>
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

void append_to_multi_line_box(QPlainTextEdit* box, const Text& text) {
  QTextCursor cursor = box->textCursor();
  cursor.movePosition(QTextCursor::End);
  box->setTextCursor(cursor);
  box->ensureCursorVisible();
  // Inserting with the undo history switched off also empties it, so that
  // no undo can take the insertion back out.
  QTextDocument* document = box->document();
  document->setUndoRedoEnabled(false);
  cursor.insertText(with_plain_line_breaks(text));
  document->setUndoRedoEnabled(true);
  box->setTextCursor(cursor);
  box->ensureCursorVisible();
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

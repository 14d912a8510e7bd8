#include "app/window/control_text.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string_view>

#include "app/window/long_text_font.h"
#include "app/window/main_window.h"
#include "platform/window/qt_text.h"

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

// Appends `text` to `out` with each CR LF, lone CR and lone LF as the one
// line break the multi-line box knows. A CR or LF byte is never part of a
// two-byte GBK character, so the pieces between them decode on their own.
void append_with_plain_line_breaks(std::string_view text, QString& out) {
  while (!text.empty()) {
    const std::size_t cr = std::min(text.find('\r'), text.size());
    const std::string_view piece = text.substr(0, cr);
    if (std::all_of(piece.begin(), piece.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      out.append(QLatin1StringView(piece.data(), piece.size()));
    } else {
      out.append(text_to_qstring(Text(piece)));
    }
    if (cr == text.size()) break;
    out.append(QChar(u'\n'));
    text.remove_prefix(cr + 1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
}

QString with_plain_line_breaks(const Text& text) {
  QString string;
  append_with_plain_line_breaks(text, string);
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

// One append as the box takes it: the caret goes to the end with nothing
// selected, and `text` goes in there without a way to undo it.
void insert_at_end(QPlainTextEdit* box, const QString& text) {
  // After an earlier append the caret is at the end already.
  const QTextCursor caret = box->textCursor();
  if (!caret.atEnd() || caret.hasSelection()) {
    box->moveCursor(QTextCursor::End);
  }
  // Inserting with the undo history switched off also empties it, so that
  // no undo can take the insertion back out. The caret ends up behind the
  // inserted text.
  QTextDocument* document = box->document();
  document->setUndoRedoEnabled(false);
  box->insertPlainText(text);
  document->setUndoRedoEnabled(true);
}

// Appends to the multi-line box that have not reached its document yet.
// Inserting many lines at once costs a small part of inserting them one by
// one, and one by one the appends could only be told apart from the batch
// by someone looking at the box in between; everyone who can look first
// calls flush_appends: every control operation, and the filter below before
// the event loop delivers any event (input, painting, timers, the queued
// scroll) to any object. Used on the window's thread only.
struct PendingAppends {
  QPointer<QPlainTextEdit> box;  // null once the box is gone
  QString text;                  // with plain line breaks
  bool any = false;              // an empty append still moves the caret
};

PendingAppends& pending_appends() {
  static PendingAppends pending;
  return pending;
}

// Inserts the gathered appends, as one append of all their text; that
// leaves the box as the appends would have one by one, since nothing ran on
// the box between them.
void flush_appends() {
  PendingAppends& pending = pending_appends();
  if (!pending.any) return;
  // Taken out first: inserting may deliver events, which flush again.
  const QPointer<QPlainTextEdit> box = pending.box;
  const QString text = std::move(pending.text);
  pending.box.clear();
  pending.text = QString();
  pending.any = false;
  if (box) insert_at_end(box, text);
}

class FlushBeforeEvents : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject*, QEvent*) override {
    flush_appends();
    return false;
  }
};

// Makes the application flush the appends before it delivers any event.
// The filter lives as long as the application object.
void flush_before_events() {
  static QPointer<QObject> filter;
  if (filter) return;
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  filter = new FlushBeforeEvents(application);
  application->installEventFilter(filter);
}

void append_to_multi_line_box(QPlainTextEdit* box, const Text& text) {
  PendingAppends& pending = pending_appends();
  if (pending.any && pending.box != box) flush_appends();
  if (!pending.any) {
    flush_before_events();
    // The first append of a batch asks for the scroll; the batch reaches
    // the box before that request runs, as before every other event.
    // Asking sends the box an event, so it comes before the batch opens.
    scroll_caret_into_view(box);
    pending.box = box;
    pending.any = true;
  }
  append_with_plain_line_breaks(text, pending.text);
}

void append_to_single_line_box(QLineEdit* box, const Text& text) {
  // A single-line box holds little text; replacing it whole also drops its
  // undo history, as the insertion must not be undoable.
  const QString whole = box->text() + text_to_qstring(text);
  fit_font_to_length(box, whole.size());  // before it lays the text out
  box->setText(whole);
  box->end(false);
}

}  // namespace

Text read_control_text(Control control) {
  flush_appends();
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
  flush_appends();
  QWidget* widget = find_control(control);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    box->setPlainText(with_plain_line_breaks(text));
    box->moveCursor(QTextCursor::Start);
  } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
    const QString string = text_to_qstring(text);
    fit_font_to_length(box, string.size());  // before it lays the text out
    box->setText(string);
    box->setCursorPosition(0);
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(text_to_qstring(text));
  }
}

void append_control_text(Control control, const Text& text) {
  QWidget* widget = find_control(control);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    append_to_multi_line_box(box, text);
    return;
  }
  flush_appends();
  if (auto* box = qobject_cast<QLineEdit*>(widget))
    append_to_single_line_box(box, text);
}

}  // namespace zelvora

#include "app/window/output_note.h"

#include <QPlainTextEdit>
#include <QString>
#include <QVariant>

#include "app/window/main_window.h"

namespace zelvora {
namespace {

// The box's own accessible description, kept while a note stands in for it.
constexpr char kOwnDescription[] = "zelvoraOwnDescription";

}  // namespace

void show_output_note(std::u16string_view note) {
  MainWindow* window = MainWindow::instance();
  auto* box = window != nullptr ? qobject_cast<QPlainTextEdit*>(
                                      window->control(Control::kEdit2))
                                : nullptr;
  if (box != nullptr) show_note_in(*box, note);
}

void show_note_in(QPlainTextEdit& box, std::u16string_view note) {
  const QString text =
      QString::fromUtf16(note.data(), static_cast<qsizetype>(note.size()));
  // While no note shows, the description is the box's own.
  if (box.placeholderText().isEmpty()) {
    box.setProperty(kOwnDescription, box.accessibleDescription());
  }
  box.setAccessibleDescription(
      text.isEmpty() ? box.property(kOwnDescription).toString() : text);
  box.setPlaceholderText(text);
  // The box repaints by itself only when the note appears or goes, not
  // when one note takes another's place.
  box.viewport()->update();
}

}  // namespace zelvora

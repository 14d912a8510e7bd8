#include "app/window/hidden_selection.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace zelvora {
namespace {

constexpr QPalette::ColorGroup kGroups[] = {
    QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Paints the selection of `box` in the system's highlight colours, or in
// the box's own text and background colours so that it cannot be seen.
void show_selection(QWidget* box, bool visible) {
  const QPalette system = QApplication::palette(box);
  QPalette palette = box->palette();
  for (QPalette::ColorGroup group : kGroups) {
    palette.setColor(group, QPalette::Highlight,
                     visible ? system.color(group, QPalette::Highlight)
                             : palette.color(group, QPalette::Base));
    palette.setColor(group, QPalette::HighlightedText,
                     visible ? system.color(group, QPalette::HighlightedText)
                             : palette.color(group, QPalette::Text));
  }
  box->setPalette(palette);
}

class SelectionHider : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      show_selection(static_cast<QWidget*>(watched),
                     event->type() == QEvent::FocusIn);
    return false;
  }
};

}  // namespace

void hide_selection_without_focus(QWidget* box) {
  show_selection(box, box->hasFocus());
  box->installEventFilter(new SelectionHider(box));
}

}  // namespace zelvora

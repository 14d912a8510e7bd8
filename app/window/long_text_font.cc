#include "app/window/long_text_font.h"

#include <QFont>
#include <QLineEdit>

namespace zelvora {

void fit_font_to_length(QLineEdit* box, qsizetype length) {
  const bool unshaped = length > kLongestShapedLine;
  // Only an unshaped font is set on the box itself.
  if (box->testAttribute(Qt::WA_SetFont) == unshaped) return;
  // A font that sets nothing but the strategy takes all else from the box's
  // parent; one that sets nothing at all gives the box its parent's whole.
  QFont font;
  if (unshaped) font.setStyleStrategy(QFont::PreferNoShaping);
  box->setFont(font);
}

void keep_font_fitted(QLineEdit* box) {
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [box](const QString& text) {
                     fit_font_to_length(box, text.size());
                   });
}

}  // namespace zelvora

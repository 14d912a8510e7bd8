/*
 * Builds the icon from the built-in images, filing each side listed in kIconSizes under its own
 * square size.
 */
#include "app/window_icon.h"

#include <QIcon>
#include <QString>

namespace zelvora {

QIcon window_icon() {
  QIcon icon;
  for (const int size : kIconSizes) {
    icon.addFile(QStringLiteral(":/icons/zelvora-%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace zelvora

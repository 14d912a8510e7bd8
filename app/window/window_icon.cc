#include "app/window/window_icon.h"

#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QString>

namespace zelvora {

QIcon window_icon() {
  // Every image the build put under :/icons, so that the sizes are named
  // once, in the build.
  QIcon icon;
  QDirIterator images(QStringLiteral(":/icons"), {QStringLiteral("*.png")},
                      QDir::Files);
  while (images.hasNext()) {
    const QString path = images.next();
    icon.addFile(path, QImage(path).size());
  }
  return icon;
}

}  // namespace zelvora

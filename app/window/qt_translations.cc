/*
 * Loads the qtbase translation for a locale from Qt's installed translations directory, giving
 * null instead of an empty translator when loading fails.
 */
#include "app/window/qt_translations.h"

#include <QLibraryInfo>
#include <QString>

namespace zelvora {

std::unique_ptr<QTranslator> qt_translator(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return nullptr;
  }
  return translator;
}

}  // namespace zelvora

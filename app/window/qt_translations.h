// The toolkit's own texts in the user's language: the edit boxes' context
// menus (Undo, Copy, Select All …) and the like. The window's own texts are
// fixed and never translated.
#ifndef ZELVORA_APP_WINDOW_QT_TRANSLATIONS_H_
#define ZELVORA_APP_WINDOW_QT_TRANSLATIONS_H_

#include <memory>

#include <QLocale>
#include <QTranslator>

namespace zelvora {

// The toolkit's translation (qtbase) for `locale`, loaded from the folder
// where the system keeps the toolkit's translations (the locale's user
// interface languages are tried in turn); null when there is none for the
// language, or the translations are not installed, and the toolkit's texts
// then stay in English. The caller installs it in the application and keeps
// it while it is installed.
std::unique_ptr<QTranslator> qt_translator(const QLocale& locale);

}  // namespace zelvora

#endif  // ZELVORA_APP_WINDOW_QT_TRANSLATIONS_H_

#include "app/window/qt_translations.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>

#include <memory>

#include "app/window/window_layout.h"
#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

using QtTranslationsTest = WindowTest;

// The texts of `menu`'s entries, separators left out; the menu is deleted.
QStringList entry_texts(QMenu* menu) {
  const std::unique_ptr<QMenu> owned(menu);
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts.append(action->text());
  }
  return texts;
}

// Installs `translator` in the application for as long as it lives.
class Installed {
 public:
  explicit Installed(QTranslator* translator) : translator_(translator) {
    QCoreApplication::installTranslator(translator_);
  }
  ~Installed() { QCoreApplication::removeTranslator(translator_); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  QTranslator* translator_;
};

// The entries of the context menus of a small box and of 编辑框2, each
// without its shortcut.
QStringList menu_entries(QLineEdit* small_box, QPlainTextEdit* output_box) {
  QStringList entries =
      entry_texts(small_box->createStandardContextMenu()) +
      entry_texts(output_box->createStandardContextMenu());
  for (QString& entry : entries) entry = entry.section(QLatin1Char('\t'), 0, 0);
  return entries;
}

struct MenuCase {
  const char* locale;
  const char* undo;
  const char* select_all;
};

// Under a Chinese locale the edit boxes' context menus are in Chinese, and
// back in English once the translation is gone.
TEST_F(QtTranslationsTest, ContextMenusFollowTheLanguage) {
  if (IsSkipped()) return;
  const MenuCase kCases[] = {
      {"zh_CN", "撤消(&U)", "全选"},
      {"zh_TW", "復原(&U)", "全部選擇"},
  };
  auto* small_box = widget<QLineEdit>(Control::kEdit1);
  auto* output_box = widget<QPlainTextEdit>(Control::kEdit2);
  for (const MenuCase& c : kCases) {
    SCOPED_TRACE(c.locale);
    const std::unique_ptr<QTranslator> translator =
        qt_translator(QLocale(QString::fromLatin1(c.locale)));
    ASSERT_NE(translator, nullptr)
        << "no translation of the toolkit (Debian: qt6-translations-l10n)";
    {
      Installed installed(translator.get());
      const QStringList entries = menu_entries(small_box, output_box);
      EXPECT_EQ(entries.count(QString::fromUtf8(c.undo)), 2)
          << qPrintable(entries.join(' '));
      EXPECT_EQ(entries.count(QString::fromUtf8(c.select_all)), 2)
          << qPrintable(entries.join(' '));
    }
    const QStringList entries = menu_entries(small_box, output_box);
    EXPECT_EQ(entries.count(QStringLiteral("&Undo")), 2)
        << qPrintable(entries.join(' '));
  }
}

// Languages the toolkit has no translation for keep its English texts.
TEST_F(QtTranslationsTest, NoTranslationWithoutOneForTheLanguage) {
  if (IsSkipped()) return;
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Esperanto)}) {
    EXPECT_EQ(qt_translator(locale), nullptr) << qPrintable(locale.name());
  }
}

// A translation for a language written from right to left turns the
// toolkit's layout direction around; the window keeps the controls' places
// and directions, so that 编辑框2's text stays left-aligned.
TEST_F(QtTranslationsTest, RightToLeftLanguageLeavesTheWindowLeftToRight) {
  if (IsSkipped()) return;
  const std::unique_ptr<QTranslator> translator =
      qt_translator(QLocale(QLocale::Arabic));
  ASSERT_NE(translator, nullptr);
  {
    Installed installed(translator.get());
    ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window_->layoutDirection(), Qt::LeftToRight);
    for (const ControlLayout& layout : kControlLayouts) {
      const QWidget* control = window_->control(layout.control);
      EXPECT_EQ(control->layoutDirection(), Qt::LeftToRight) << layout.name;
      EXPECT_TRUE(control->geometry() ==
                  QRect(layout.x, layout.y, layout.width, layout.height))
          << layout.name;
    }
  }
  // The tests after this one run left to right again.
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

}  // namespace
}  // namespace zelvora

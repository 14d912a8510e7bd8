#include "app/window_icon.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "app/window_test_support.h"

namespace zelvora {
namespace {

// Each image built into the program is there and has the size it is filed
// under, and the icon offers every one of them, so that the window manager
// and the task switcher need not scale one image to all their sizes.
TEST(WindowIconTest, HoldsAnImageOfEverySize) {
  if (!window_tests_have_display()) GTEST_SKIP() << display_problem();
  const QIcon icon = window_icon();
  const QList<QSize> offered = icon.availableSizes();
  for (const int size : kIconSizes) {
    const QImage image(QStringLiteral(":/icons/zelvora-%1.png").arg(size));
    EXPECT_EQ(image.size(), QSize(size, size)) << "image " << size;
    EXPECT_TRUE(offered.contains(QSize(size, size))) << "icon " << size;
  }
}

}  // namespace
}  // namespace zelvora

#include "app/window/window_icon.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

// Each image built into the program is there and has the size it is filed
// under, and the icon offers every one of them, so that the window manager
// and the task switcher need not scale one image to all their sizes.
TEST(WindowIconTest, HoldsAnImageOfEverySize) {
  if (!window_tests_have_display()) GTEST_SKIP() << display_problem();
  const QIcon icon = window_icon();
  const QList<QSize> offered = icon.availableSizes();
  // The sizes a desktop asks for, written here apart from the build's own
  // list so that a size dropped there is noticed.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage image(QStringLiteral(":/icons/zelvora-%1.png").arg(size));
    EXPECT_EQ(image.size(), QSize(size, size)) << "image " << size;
    EXPECT_TRUE(offered.contains(QSize(size, size))) << "icon " << size;
  }
}

}  // namespace
}  // namespace zelvora

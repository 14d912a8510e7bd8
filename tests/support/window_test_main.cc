// Main of the window tests: they need a QApplication on a real display.
// Without one every test skips with a message saying how to get one.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "platform/window/display.h"
#include "tests/support/window_test_support.h"

namespace zelvora {

bool window_tests_have_display() {
  static const bool have = x_display_problem().empty();
  return have;
}

}  // namespace zelvora

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // These tests drive X, whatever platform the session they run in has.
  qputenv("QT_QPA_PLATFORM", "xcb");
  std::unique_ptr<QApplication> application;
  if (zelvora::window_tests_have_display() && !GTEST_FLAG_GET(list_tests))
    application = std::make_unique<QApplication>(argc, argv);
  return RUN_ALL_TESTS();
}

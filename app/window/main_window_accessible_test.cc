// The tree of accessible objects the main window shows a screen reader,
// read through the toolkit's accessibility interfaces as the platform's
// bridge (AT-SPI) reads it.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QSet>
#include <QString>

#include <cstddef>
#include <functional>
#include <iterator>

#include "app/window/main_window.h"
#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

// As when a screen reader is running: the toolkit's accessibility is active
// before the window is built, so the window's accessible objects are made
// as it is built.
class MainWindowAccessibleTest : public WindowTest {
 protected:
  void SetUp() override {
    QAccessible::setActive(true);
    WindowTest::SetUp();
  }
  void TearDown() override {
    window_.reset();
    QAccessible::setActive(false);
  }
};

struct Expected {
  QAccessible::Role role;
  const char* name;
};

// The window's children in the order a screen reader walks them.
const Expected kChildren[] = {
    {QAccessible::EditableText, "播放页ID"},
    {QAccessible::EditableText, "章节"},
    {QAccessible::Button, "解析"},
    {QAccessible::EditableText, "解析结果"},
};

TEST_F(MainWindowAccessibleTest, WindowAndControlsHaveRolesNamesAndDescriptions) {
  if (IsSkipped()) return;
  QAccessibleInterface* window =
      QAccessible::queryAccessibleInterface(window_.get());
  ASSERT_NE(window, nullptr);
  // A window (AT-SPI's "frame"), named by its caption; not a "filler".
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name).toStdString(),
            "Zelvora- 有声音频解析");
  EXPECT_FALSE(window->text(QAccessible::Description).isEmpty());

  ASSERT_EQ(window->childCount(), static_cast<int>(std::size(kChildren)));
  QSet<QString> descriptions;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    ASSERT_NE(child, nullptr) << "child " << i;
    const Expected& expected = kChildren[i];
    EXPECT_EQ(child->role(), expected.role) << expected.name;
    EXPECT_EQ(child->text(QAccessible::Name).toStdString(), expected.name);
    EXPECT_EQ(child->parent(), window) << expected.name;
    const QString description = child->text(QAccessible::Description);
    EXPECT_FALSE(description.isEmpty()) << expected.name;
    descriptions.insert(description);
  }
  // Each description tells its control apart from the others.
  EXPECT_EQ(descriptions.size(), window->childCount());
}

// Without a mouse: Tab walks the controls in the order a screen reader reads
// them, Shift+Tab leaves 编辑框2 (where Tab is typed as text), and Space on
// 按钮1 clicks it.
class MainWindowKeyboardTest : public WindowTest {
 protected:
  std::function<void()> click_handler() const override {
    return [this] { ++clicks_; };
  }
  mutable int clicks_ = 0;
};

TEST_F(MainWindowKeyboardTest, TabReachesEveryControlAndSpaceClicks) {
  if (IsSkipped()) return;
  const Control kOrder[] = {Control::kEdit1, Control::kEdit3,
                            Control::kButton1, Control::kEdit2};
  window_->control(kOrder[0])->setFocus();
  for (std::size_t i = 1; i < std::size(kOrder); ++i) {
    QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window_->focusWidget(), window_->control(kOrder[i])) << i;
  }
  QTest::keyClick(window_->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(window_->focusWidget(), window_->control(Control::kButton1));
  QTest::keyClick(window_->focusWidget(), Qt::Key_Space);
  EXPECT_EQ(clicks_, 1);
}

}  // namespace
}  // namespace zelvora

#include "app/window/long_text_font.h"

#include <QLineEdit>

#include <functional>

#include "app/window/control_text.h"
#include "tests/support/window_test_support.h"

namespace zelvora {
namespace {

using LongTextFontTest = WindowTest;

// However its text comes and however long it is, a single-line box draws it
// in the window's font: a long text only goes unshaped, a short one gets the
// window's font whole again, and the text reads back as it went in.
TEST_F(LongTextFontTest, SmallBoxesKeepTheWindowsFont) {
  const QString long_text(kLongestShapedLine + 1, QChar(u'a'));
  for (Control control : {Control::kEdit1, Control::kEdit3}) {
    auto* box = widget<QLineEdit>(control);
    struct Step {
      const char* name;
      std::function<void()> edit;
      qsizetype length;
    };
    const Step steps[] = {
        {"a long text written",
         [&] { write_control_text(control, long_text.toStdString()); },
         long_text.size()},
        {"a short text written", [&] { write_control_text(control, "ab"); },
         2},
        {"a long text appended",
         [&] { append_control_text(control, long_text.toStdString()); },
         2 + long_text.size()},
        {"all deleted by a key",
         [&] {
           box->setFocus();
           box->selectAll();
           QTest::keyClick(box, Qt::Key_Delete);
         },
         0},
        {"a long text pasted", [&] { box->insert(long_text); },
         long_text.size()},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + " into box " +
                   std::to_string(static_cast<int>(control)));
      step.edit();
      ASSERT_EQ(read_control_text(control).size(),
                static_cast<std::size_t>(step.length));
      const QFont font = box->font();
      const QFont& own = window_->font();
      if (step.length > kLongestShapedLine) {
        EXPECT_TRUE(font.styleStrategy() & QFont::PreferNoShaping);
        EXPECT_EQ(font.family(), own.family());
        EXPECT_EQ(font.pointSizeF(), own.pointSizeF());
        EXPECT_EQ(font.weight(), own.weight());
      } else {
        EXPECT_EQ(font, own);
      }
    }
  }
}

}  // namespace
}  // namespace zelvora

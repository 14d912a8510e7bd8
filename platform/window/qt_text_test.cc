#include "platform/window/qt_text.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// "有声" in GBK and as characters.
const Text kGbk = "\xD3\xD0\xC9\xF9";
const QString kChinese = QString::fromUtf8("有声");

TEST(QtTextTest, ChineseCrossesBothWays) {
  EXPECT_EQ(text_to_qstring("ID " + kGbk), QStringLiteral("ID ") + kChinese);
  EXPECT_EQ(qstring_to_text(QStringLiteral("ID ") + kChinese), "ID " + kGbk);
  EXPECT_EQ(qstring_to_text(text_to_qstring("a\r\nb")), "a\r\nb");
}

TEST(QtTextTest, EmptyAndUnrepresentable) {
  EXPECT_TRUE(text_to_qstring(Text()).isEmpty());
  EXPECT_EQ(qstring_to_text(QString()), Text());
  // A character GBK lacks becomes "?"; a zero character ends the text.
  EXPECT_EQ(qstring_to_text(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), "a?b");
  EXPECT_EQ(qstring_to_text(QString::fromUtf16(u"ab\0cd", 5)), "ab");
}

}  // namespace
}  // namespace zelvora

/*
 * Converts between GBK Text and QString through UTF-16, handing the 16-bit code units across by
 * reinterpreting the buffer as QChar or char16_t.
 */
#include "platform/window/qt_text.h"

#include <string>
#include <string_view>

#include "platform/codepage/codepage.h"

namespace zelvora {

QString text_to_qstring(const Text& text) {
  const std::u16string utf16 = gbk_to_utf16(text);
  return QString(reinterpret_cast<const QChar*>(utf16.data()),
                 static_cast<qsizetype>(utf16.size()));
}

Text qstring_to_text(const QString& string) {
  // size() counts UTF-16 code units, so the whole buffer is passed.
  return utf16_to_gbk(std::u16string_view(
      reinterpret_cast<const char16_t*>(string.utf16()),
      static_cast<std::size_t>(string.size())));
}

}  // namespace zelvora

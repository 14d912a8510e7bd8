// Text crossing between the tool's GBK Text values and the window toolkit's
// strings. The conversions never fail: see platform/codepage/codepage.h for how bytes
// that are not GBK and characters that GBK lacks are handled.
#ifndef ZELVORA_PLATFORM_WINDOW_QT_TEXT_H_
#define ZELVORA_PLATFORM_WINDOW_QT_TEXT_H_

#include <QString>

#include "values/value_types.h"

namespace zelvora {

// The GBK text as a toolkit string.
QString text_to_qstring(const Text& text);

// The toolkit string as GBK text; stops in front of the first U+0000.
Text qstring_to_text(const QString& string);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_WINDOW_QT_TEXT_H_

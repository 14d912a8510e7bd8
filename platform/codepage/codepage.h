// The tool's code page. Every Text is GBK (code page 936) on every machine,
// whatever the locale says. These conversions are the only way text crosses
// between a Text and the UTF-16 strings of automation objects and the window.
#ifndef ZELVORA_PLATFORM_CODEPAGE_CODEPAGE_H_
#define ZELVORA_PLATFORM_CODEPAGE_CODEPAGE_H_

#include <string>
#include <string_view>

namespace zelvora {

// Decodes GBK bytes to UTF-16. Never stops early and never drops input: a
// byte sequence that is not valid GBK becomes one U+FFFD and decoding goes
// on with the next byte. ASCII is copied unit for unit.
std::u16string gbk_to_utf16(std::string_view gbk);

// Encodes UTF-16 as GBK. A character GBK lacks (a lone surrogate included)
// becomes "?". The result stops in front of the first U+0000, since a Text
// cannot hold a zero byte. ASCII round-trips byte for byte.
std::string utf16_to_gbk(std::u16string_view utf16);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_CODEPAGE_CODEPAGE_H_

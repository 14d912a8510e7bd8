// How many bytes a character of the tool's code page, GBK, takes. A byte of
// 0x80 or above opens a two-byte character, the byte after it being its
// second half whatever its value; any other byte is a character of its own.
// The texts' walks, case folding, the decoder (platform/codepage/codepage.h) and the
// expression class's positions all split texts by these rules.
#ifndef ZELVORA_VALUES_GBK_WIDTH_H_
#define ZELVORA_VALUES_GBK_WIDTH_H_

namespace zelvora {

// True when `byte` opens a two-byte character. A lead byte that is the last
// byte of a text has no second half; readers take it as a character alone.
constexpr bool is_gbk_lead_byte(unsigned char byte) { return byte >= 0x80; }
constexpr bool is_gbk_lead_byte(char byte) {
  return is_gbk_lead_byte(static_cast<unsigned char>(byte));
}

// The bytes of GBK text that the decoder turned into the UTF-16 unit
// `unit`. It turns an ASCII byte, the single byte 0x80 (U+20AC) and a byte
// it rejects (U+FFFD) into one unit each and a two-byte character into one
// unit; no two-byte character decodes to U+20AC, U+FFFD or ASCII, so the
// unit alone tells.
constexpr int gbk_bytes_of_unit(char16_t unit) {
  return (unit < 0x80 || unit == u'\uFFFD' || unit == u'\u20AC') ? 1 : 2;
}

}  // namespace zelvora

#endif  // ZELVORA_VALUES_GBK_WIDTH_H_

// A stand-in for the double quote in texts that are awkward to write with
// quotes inside them: the header helpers' delimiters and the patterns of the
// regular-expression class.
#ifndef ZELVORA_VALUES_QUOTE_PLACEHOLDER_H_
#define ZELVORA_VALUES_QUOTE_PLACEHOLDER_H_

namespace zelvora {

// "#引号" in GBK: the byte "#" and two two-byte characters, five bytes.
inline constexpr char QUOTE_PLACEHOLDER[] = "#\xD2\xFD\xBA\xC5";

}  // namespace zelvora

#endif  // ZELVORA_VALUES_QUOTE_PLACEHOLDER_H_

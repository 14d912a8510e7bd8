// Base64 encoding of byte sets.
#ifndef ZELVORA_WEB_BASE64_H_
#define ZELVORA_WEB_BASE64_H_

#include "values/value_types.h"

namespace zelvora {

// The Base64 text of `bytes`: the standard alphabet with "+" and "/", "="
// as padding, no line breaks (RFC 4648, section 4). 4 * ceil(n / 3)
// characters for n bytes; empty for empty input.
Text base64_encode(const Bytes& bytes);

}  // namespace zelvora

#endif  // ZELVORA_WEB_BASE64_H_

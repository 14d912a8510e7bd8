// The syntax rules of HTTP messages that the request object and the
// transfer check before anything reaches the network.
#ifndef ZELVORA_PLATFORM_HTTP_SYNTAX_H_
#define ZELVORA_PLATFORM_HTTP_SYNTAX_H_

#include <string_view>

namespace zelvora {

// True for a non-empty RFC 9110 token (header names and methods).
bool is_http_token(std::string_view text);

// True when `value` holds no CR, LF or zero byte.
bool is_header_value(std::string_view value);

// True when two header names are the same name: header names are tokens,
// so they compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_SYNTAX_H_

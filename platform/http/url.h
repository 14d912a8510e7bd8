// The address of an HTTP request as it goes on the wire. Callers hand the
// request object addresses as people type them: with spaces, Chinese
// characters or other bytes a URL may not hold. This turns such an address
// into one the server can read, and refuses what is no HTTP address at all.
#ifndef ZELVORA_PLATFORM_HTTP_URL_H_
#define ZELVORA_PLATFORM_HTTP_URL_H_

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The address `address` ready to send: spaces at its ends dropped, the
// path's "." and ".." segments resolved (RFC 3986; not in the query); in the
// user name, password, path, query and fragment every space, non-ASCII
// character (as its UTF-8 bytes) and each of
// " < > \ ^ ` { | } percent-encoded; existing percent escapes kept as they
// are. A fragment ("#" on) stays here, but the transfer never sends it.
// Empty when the address cannot be parsed, holds a character that
// address_refuses or a lone surrogate, or its scheme is neither http nor
// https.
std::optional<std::string> request_url(std::u16string_view address);

// True for the characters no address may hold anywhere, which request_url
// refuses rather than escapes: the controls U+0000 to U+001F and U+007F.
// Callers that build an address from the user's text check it with this
// to say which character stops it before they ask for anything.
bool address_refuses(char16_t character);

// The UTF-8 form of `utf16`; empty when it holds a lone surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_HTTP_URL_H_

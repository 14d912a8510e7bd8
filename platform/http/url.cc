/*
 * Turns an address typed as UTF-16 text into the URL text a request sends, using libcurl's URL
 * parser to parse and normalise it. request_url refuses any character address_refuses names,
 * converts the rest to UTF-8 through iconv, and trims ASCII spaces at both ends. It then parses
 * with inner spaces allowed and accepts only http and https. Next it reads back the user,
 * password, path, query and fragment, percent-encodes the bytes needs_escape marks, and writes
 * each part back before taking the whole URL. The curl handle and every string curl returns are
 * held in unique_ptrs that free them with curl's own functions.
 */
#include "platform/http/url.h"

#include <curl/curl.h>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace zelvora {
namespace {

// char16_t units lie in memory in the machine's byte order, so the encoding given to iconv names
// that order explicitly.
constexpr const char* kUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// True for the bytes that may not stand in a URL as they are.
bool needs_escape(unsigned char byte) {
  // Controls, the space, DEL and every byte of a multi-byte UTF-8 character fall here. '%' is not
  // in the list, so existing escapes pass through unchanged.
  if (byte <= 0x20 || byte >= 0x7F) return true;
  switch (byte) {
    case '"': case '<': case '>': case '\\': case '^': case '`':
    case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

std::string escape_unsafe_bytes(std::string_view part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(part.size());
  for (unsigned char byte : part) {
    if (needs_escape(byte)) {
      out.push_back('%');
      // Each escaped byte becomes three characters: the space 0x20 gives %20, and 0xE4 gives %E4.
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

// Re-encodes one component of a parsed address in place. A component the
// address does not have is left alone.
bool escape_part(CURLU* handle, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, 0) != CURLUE_OK) return true;
  CurlText text(raw);
  const std::string escaped = escape_unsafe_bytes(text.get());
  // Set with flags 0, so curl takes the string as already encoded and does not escape it again.
  return curl_url_set(handle, part, escaped.c_str(), 0) == CURLUE_OK;
}

// Only the space character counts as a blank; text made of spaces alone gives an empty view.
std::string_view trim_ascii_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view utf16) {
  iconv_t cd = iconv_open("UTF-8", kUtf16);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A UTF-16 unit never takes more than three UTF-8 bytes.
  std::string out(utf16.size() * 3, '\0');
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(utf16.data()));
  size_t in_left = utf16.size() * sizeof(char16_t);
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  // Any iconv error gives nullopt, a lone surrogate among them. On success out_left gives the
  // bytes actually written: "a" plus U+00E9 fills 3 of the 6 bytes reserved.
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

bool address_refuses(char16_t character) {
  return character < 0x20 || character == 0x7F;
}

std::optional<std::string> request_url(std::u16string_view address) {
  // Refused here rather than left to the parser below, so that this rule
  // and address_refuses stay one and the same.
  if (std::any_of(address.begin(), address.end(), address_refuses)) {
    return std::nullopt;
  }
  const std::optional<std::string> utf8 = utf16_to_utf8(address);
  if (!utf8) return std::nullopt;
  const std::string trimmed(trim_ascii_spaces(*utf8));

  UrlHandle handle(curl_url());
  if (!handle) return std::nullopt;
  // CURLU_ALLOW_SPACE lets inner spaces through the parser, to be escaped below; the outer ones
  // were already trimmed.
  if (curl_url_set(handle.get(), CURLUPART_URL, trimmed.c_str(),
                   CURLU_ALLOW_SPACE) != CURLUE_OK) {
    return std::nullopt;
  }
  char* raw_scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw_scheme, 0) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  const CurlText scheme(raw_scheme);
  const std::string_view scheme_text(scheme.get());
  if (scheme_text != "http" && scheme_text != "https") return std::nullopt;

  // The host and port are not re-escaped; only these parts are.
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_PATH,
                         CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    if (!escape_part(handle.get(), part)) return std::nullopt;
  }
  char* raw_url = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &raw_url, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const CurlText url(raw_url);
  return std::string(url.get());
}

}  // namespace zelvora

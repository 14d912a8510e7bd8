#include "platform/http/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelvora {
namespace {

struct UrlCase {
  std::u16string address;
  std::optional<std::string> sent;
};

class RequestUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RequestUrlTest, EncodesOrRefuses) {
  EXPECT_EQ(request_url(GetParam().address), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestUrlTest,
    ::testing::Values(
        UrlCase{u"http://h/a", "http://h/a"},
        UrlCase{u"HTTPS://h:8443/a?b=1", "https://h:8443/a?b=1"},
        // Spaces anywhere behind the host, the query included, become %20;
        // spaces around the address are dropped.
        UrlCase{u"  http://h/a b?q=x y  ", "http://h/a%20b?q=x%20y"},
        // Non-ASCII characters go out as their UTF-8 bytes (curl writes
        // the escapes in lower case, which means the same).
        UrlCase{u"http://h/\u4e2d?k=\u6587", "http://h/%e4%b8%ad?k=%e6%96%87"},
        UrlCase{u"http://h/\"<>\\^`{|}", "http://h/%22%3c%3e%5c%5e%60%7b%7c%7d"},
        // Escapes already there are not escaped again.
        UrlCase{u"http://h/%41%20", "http://h/%41%20"},
        UrlCase{u"http://h", "http://h/"},
        // Not HTTP, no scheme, no host, broken or unsendable.
        UrlCase{u"ftp://h/x", std::nullopt},
        UrlCase{u"file:///etc/passwd", std::nullopt},
        UrlCase{u"h/x", std::nullopt},
        UrlCase{u"", std::nullopt},
        UrlCase{u"http://", std::nullopt},
        UrlCase{u"http://h:99999/", std::nullopt},
        UrlCase{u"http://h/a\r\nX-Injected: 1", std::nullopt},
        UrlCase{std::u16string(u"http://h/a\0b", 12), std::nullopt},
        UrlCase{u"http://h/\xd800", std::nullopt}));

TEST(Utf16ToUtf8Test, EncodesCharactersAndRefusesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"a\u00e9\u4e2d\U0001F600"),
            "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(utf16_to_utf8(u""), "");
  EXPECT_EQ(utf16_to_utf8(u"\xdc00"), std::nullopt);
}

}  // namespace
}  // namespace zelvora

#include "platform/http/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
        // Dot segments of the path are resolved, those of the query not.
        UrlCase{u"http://h/a/../b/./c/..?x/../y", "http://h/b/?x/../y"},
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

// An address built from the user's text is refused for exactly the
// characters address_refuses names, wherever behind the host they stand:
// a caller that checks its text with it is never surprised by a refusal.
TEST(AddressRefusesTest, IsExactlyWhatRequestUrlRefusesBehindTheHost) {
  std::vector<std::u16string> characters;
  for (char16_t c = 1; c < 0x100; ++c) characters.emplace_back(1, c);
  for (const char16_t* c : {u"\u4e2d", u"\u3000", u"\ufffd", u"\U0001F600"}) {
    characters.emplace_back(c);
  }
  for (const std::u16string& text : characters) {
    SCOPED_TRACE(static_cast<int>(text[0]));
    for (const std::u16string& address :
         {u"http://h/a" + text + u"b/1", u"http://h/a/" + text,
          u"http://h/" + text + u"/1"}) {
      EXPECT_EQ(request_url(address).has_value(), !address_refuses(text[0]));
    }
  }
  EXPECT_TRUE(address_refuses(u'\0'));
  EXPECT_TRUE(address_refuses(u'\t'));
  EXPECT_FALSE(address_refuses(u' '));
  EXPECT_FALSE(address_refuses(u'\u0085'));
}

TEST(Utf16ToUtf8Test, EncodesCharactersAndRefusesLoneSurrogates) {
  EXPECT_EQ(utf16_to_utf8(u"a\u00e9\u4e2d\U0001F600"),
            "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(utf16_to_utf8(u""), "");
  EXPECT_EQ(utf16_to_utf8(u"\xdc00"), std::nullopt);
}

}  // namespace
}  // namespace zelvora

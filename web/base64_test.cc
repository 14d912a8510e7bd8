/*
 * Checks base64_encode against the RFC 4648 test vectors, against bytes that reach both ends of
 * the alphabet and a GBK character, and against a run of all 256 byte values.
 */
#include "web/base64.h"

#include <string>

#include <gtest/gtest.h>

#include "values/bytes.h"

namespace zelvora {
namespace {

TEST(Base64Test, Rfc4648VectorsAndEdges) {
  struct Case {
    Bytes input;
    Text expected;
  };
  const Case cases[] = {
      {to_bytes(""), ""},
      {to_bytes("f"), "Zg=="},
      {to_bytes("fo"), "Zm8="},
      {to_bytes("foo"), "Zm9v"},
      {to_bytes("foob"), "Zm9vYg=="},
      {to_bytes("fooba"), "Zm9vYmE="},
      {to_bytes("foobar"), "Zm9vYmFy"},
      {to_bytes("a"), "YQ=="},
      {to_bytes("ab"), "YWI="},
      {to_bytes("abc"), "YWJj"},
      {Bytes{0xFF}, "/w=="},
      {Bytes{0x00}, "AA=="},
      {Bytes{0x00, 0x00, 0x00}, "AAAA"},
      {Bytes{0xFB, 0xFF, 0xBF}, "+/+/"},
      {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, "/////w=="},
      {to_bytes("user:p\xD6\xD0"), "dXNlcjpw1tA="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64_encode(c.input), c.expected) << c.expected;
  }
}

TEST(Base64Test, EveryByteValue) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  const Text encoded = base64_encode(all);
  // 256 bytes make 85 full groups plus one group of a single byte, so 86 groups of four characters
  // give 344, ending in "==" padding.
  EXPECT_EQ(encoded.size(), 344u);
  EXPECT_EQ(encoded.substr(0, 8), "AAECAwQF");
  EXPECT_EQ(encoded.substr(encoded.size() - 8), "/P3+/w==");
}

}  // namespace
}  // namespace zelvora

/*
 * Checks the Bytes primitives on small hand-built inputs and edge values, including a
 * multi-megabyte page for the text conversion and extreme Integer starts and counts for bytes_mid.
 */
#include "values/bytes.h"

#include <string>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(BytesTest, TextConversions) {
  EXPECT_EQ(to_bytes("a\xD6\xD0"), (Bytes{0x61, 0xD6, 0xD0}));
  EXPECT_EQ(to_bytes(""), Bytes());
  EXPECT_EQ(bytes_to_text(Bytes{0x61, 0x00, 0x62}), "a");
  EXPECT_EQ(bytes_to_text(Bytes{0x00, 0x62}), "");
  EXPECT_EQ(bytes_to_text(Bytes{0x61, 0xFF}), "a\xFF");
  EXPECT_EQ(bytes_to_text(Bytes()), "");
  // A page of several megabytes (the size that takes the huge-page path),
  // whole and cut at a zero near its end.
  Bytes page(5 << 20, 'x');
  // A byte of 0x80 or above near the front shows that high bytes are copied unchanged and do not
  // end the text.
  page[1] = 0xD6;
  page.back() = 'y';
  const Text whole = bytes_to_text(page);
  EXPECT_EQ(whole.size(), page.size());
  EXPECT_EQ(whole, Text(page.begin(), page.end()));
  // With a zero three bytes before the end, the text keeps the size - 3 bytes in front of it and
  // drops the zero and the two bytes after it.
  page[page.size() - 3] = 0;
  EXPECT_EQ(bytes_to_text(page), Text(page.begin(), page.end() - 3));
}

TEST(BytesTest, MidClampsStartAndCount) {
  const Bytes b{0x01, 0x02, 0x03};
  struct Case {
    const char* name;
    Integer start;
    Integer count;
    Bytes expected;
  };
  // With 3 bytes, start 4 is length + 1, which gives first 3 and an empty slice; start max clamps
  // to 4 the same way, and count max is cut to length - first = 2.
  const Case cases[] = {
      {"within", 2, 1, {0x02}},
      {"start 0 moves to 1", 0, 2, {0x01, 0x02}},
      {"start far below", -2147483647 - 1, 1, {0x01}},
      {"start past end", 5, 2, {}},
      {"start just past end", 4, 2, {}},
      {"negative count", 1, -1, {}},
      {"count shortened", 2, 2147483647, {0x02, 0x03}},
      {"start max", 2147483647, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_mid(b, c.start, c.count), c.expected) << c.name;
  }
  // An empty input clamps start to 1 and the count to 0.
  EXPECT_EQ(bytes_mid(Bytes(), 1, 5), Bytes());
}

TEST(BytesTest, BlankConcatEqual) {
  EXPECT_EQ(blank_bytes(3), (Bytes{0, 0, 0}));
  EXPECT_EQ(blank_bytes(0), Bytes());
  EXPECT_EQ(blank_bytes(-4), Bytes());
  EXPECT_EQ(concat_bytes({Bytes(), Bytes()}), Bytes());
  EXPECT_EQ(concat_bytes({Bytes{1}, Bytes(), Bytes{0, 2}}), (Bytes{1, 0, 2}));
  EXPECT_TRUE(bytes_equal(Bytes(), Bytes()));
  EXPECT_TRUE(bytes_equal(Bytes{0, 1}, Bytes{0, 1}));
  EXPECT_FALSE(bytes_equal(Bytes{0}, Bytes{0, 0}));
  EXPECT_FALSE(bytes_equal(Bytes{1}, Bytes{2}));
  EXPECT_EQ(bytes_length(Bytes{0, 0}), 2);
}

TEST(BytesTest, SingleBytesAreUnsignedAndIndexChecked) {
  Bytes b{0xFF, 0x00};
  EXPECT_EQ(byte_at(b, 1), 255);
  EXPECT_EQ(byte_at(b, 2), 0);
  EXPECT_EQ(byte_at(b, 0), 0);
  EXPECT_EQ(byte_at(b, 3), 0);
  // 0x1FE keeps only its low 8 bits, 0xFE.
  set_byte(b, 2, 0x1FE);
  EXPECT_EQ(b, (Bytes{0xFF, 0xFE}));
  set_byte(b, 3, 1);
  set_byte(b, 0, 1);
  EXPECT_EQ(b, (Bytes{0xFF, 0xFE}));
}

}  // namespace
}  // namespace zelvora

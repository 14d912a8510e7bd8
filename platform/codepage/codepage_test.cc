#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "values/gbk_width.h"

namespace zelvora {
namespace {

// "中文" and "引号" in GBK and in UTF-16.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::u16string kChineseUtf16 = u"\u4E2D\u6587";
const std::string kQuoteGbk = "\xD2\xFD\xBA\xC5";
const std::u16string kQuoteUtf16 = u"\u5F15\u53F7";

TEST(CodepageTest, RoundTripsChineseMixedWithAscii) {
  const std::string gbk = "a " + kChineseGbk + "-b/" + kQuoteGbk + "\r\n";
  const std::u16string utf16 = u"a " + kChineseUtf16 + u"-b/" + kQuoteUtf16 +
                               u"\r\n";
  EXPECT_EQ(gbk_to_utf16(gbk), utf16);
  EXPECT_EQ(utf16_to_gbk(utf16), gbk);
}

TEST(CodepageTest, AsciiRoundTripsByteForByte) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  const std::u16string utf16 = gbk_to_utf16(ascii);
  ASSERT_EQ(utf16.size(), ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) EXPECT_EQ(utf16[i], ascii[i]);
  EXPECT_EQ(utf16_to_gbk(utf16), ascii);
}

TEST(CodepageTest, TrailBytesInAsciiRangeStayWithTheirLead) {
  // 0x81 0x40 is one character; its trail byte is "@".
  EXPECT_EQ(gbk_to_utf16("\x81\x40@"), u"\u4E02@");
  EXPECT_EQ(utf16_to_gbk(u"\u4E02@"), "\x81\x40@");
}

TEST(CodepageTest, ByteEightyIsTheEuroSign) {
  EXPECT_EQ(gbk_to_utf16("\x80" "a"), u"\u20AC" u"a");
  EXPECT_EQ(utf16_to_gbk(u"\u20AC"), "\x80");
}

TEST(CodepageTest, InvalidSequencesBecomeOneReplacementAndDecodingGoesOn) {
  struct Case {
    std::string gbk;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xFF" "abc", u"\uFFFD" u"abc"},
      {"ab\xFF", u"ab\uFFFD"},
      // A lead byte whose follower is no trail byte: the follower survives.
      {"\x81\x30" "xyz", u"\uFFFD" u"0xyz"},
      {"\x81\x7F" "z", u"\uFFFD\x7F" u"z"},
      // A lead byte cut off at the end.
      {"x\xD6", u"x\uFFFD"},
      {"\xD6", u"\uFFFD"},
      // Chinese on both sides of a bad byte.
      {kChineseGbk + "\xFF" + kChineseGbk, kChineseUtf16 + u"\uFFFD" +
                                               kChineseUtf16},
      {"\xFF\xFF\xFF", u"\uFFFD\uFFFD\uFFFD"},
      // A long run of bad bytes: each one replaced, the text behind kept.
      {std::string(5000, '\xFF') + kChineseGbk + "ok",
       std::u16string(5000, u'\uFFFD') + kChineseUtf16 + u"ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gbk_to_utf16(c.gbk), c.utf16) << c.gbk;
  }
}

TEST(CodepageTest, Utf8InputLosesNothingAfterTheBadByte) {
  // "中" in UTF-8 is E4 B8 AD: E4 B8 is a GBK character, AD a lone lead
  // byte at the end.
  EXPECT_EQ(gbk_to_utf16("\xE4\xB8\xAD"), u"\u6D93\uFFFD");
  // UTF-8 "é" (C3 A9) reads as one GBK pair; in "€" (E2 82 AC) the lone AC
  // is followed by a space, which is no trail byte, so the AC alone becomes
  // U+FFFD and all the text behind it survives.
  const std::u16string decoded =
      gbk_to_utf16("caf\xC3\xA9 \xE2\x82\xAC  tail of the page");
  EXPECT_EQ(decoded.substr(0, 3), u"caf");
  EXPECT_NE(decoded.find(u" tail of the page"), std::u16string::npos);
}

TEST(CodepageTest, UnmappableCharactersBecomeQuestionMarks) {
  struct Case {
    std::u16string utf16;
    std::string gbk;
  };
  const Case cases[] = {
      {u"a\uAC00b", "a?b"},                  // Hangul: not in GBK
      {u"\U0001F600x", "?x"},                // a surrogate pair: one "?"
      {u"x\xD800y", "x?y"},                  // lone high surrogate
      {u"x\xDC00y", "x?y"},                  // lone low surrogate
      {u"x\xD800", "x?"},                    // high surrogate at the end
      {u"\u4E2D\uAC00\u6587", "\xD6\xD0?\xCE\xC4"},
      // Long runs are encoded in slices; a surrogate pair across the end of
      // the first slice (units 256 and 257) is still one character.
      {std::u16string(255, u'\uAC00') + u"\U0001F600\u4E2D",
       std::string(256, '?') + "\xD6\xD0"},
      {std::u16string(3000, u'\uFFFD') + u"\u6587",
       std::string(3000, '?') + "\xCE\xC4"},
      // Tag characters, which the C library's converter would drop.
      {u"a\U000E0041b", "a?b"},
      {u"\u4E2D\U000E0001\U000E007F\u6587", "\xD6\xD0??\xCE\xC4"},
      {u"\U000E0100", "?"},  // past the tags: the converter reports it
      {std::u16string(255, u'\u4E2D') + u"\U000E0020\u6587",
       utf16_to_gbk(std::u16string(255, u'\u4E2D')) + "?\xCE\xC4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_to_gbk(c.utf16), c.gbk);
  }
}

TEST(CodepageTest, EncodingStopsInFrontOfZero) {
  EXPECT_EQ(utf16_to_gbk(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(utf16_to_gbk(std::u16string(u"\u4E2D\0\u6587", 3)), "\xD6\xD0");
  EXPECT_EQ(utf16_to_gbk(std::u16string(u"\0x", 2)), "");
}

// ASCII is narrowed a block of units at a time: a zero or another unit at
// any place in a block, or just past one, ends the run there.
TEST(CodepageTest, AsciiRunsEndWhereverTheOtherUnitFalls) {
  const std::u16string zero(1, u'\0');
  struct Case {
    std::u16string utf16;
    std::string gbk;
  };
  const Case cases[] = {
      {std::u16string(15, u'a') + zero + u"bc", std::string(15, 'a')},
      {std::u16string(16, u'a') + zero + u"bc", std::string(16, 'a')},
      {std::u16string(33, u'a') + zero, std::string(33, 'a')},
      {std::u16string(16, u'\x7F') + u"\x80", std::string(16, '\x7F') + "?"},
      {std::u16string(17, u'a') + u"\u4E2D" + std::u16string(20, u'b') + zero +
           u"c",
       std::string(17, 'a') + "\xD6\xD0" + std::string(20, 'b')},
      {u"\u4E2D" + std::u16string(31, u'b') + u"\u6587",
       "\xD6\xD0" + std::string(31, 'b') + "\xCE\xC4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_to_gbk(c.utf16), c.gbk) << c.utf16.size() << " units";
  }
}

TEST(CodepageTest, DecodingKeepsZeroBytes) {
  EXPECT_EQ(gbk_to_utf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(CodepageTest, EmptyInputs) {
  EXPECT_EQ(gbk_to_utf16(""), u"");
  EXPECT_EQ(utf16_to_gbk(u""), "");
}

// The width each decoded unit tells is the bytes it came from, for every
// lone byte and every pair, so positions counted from the units (the
// expression class does) land on the text's own characters.
TEST(CodepageTest, EachUnitTellsTheBytesItCameFrom) {
  for (int first = 0; first < 0x100; ++first) {
    for (int second = -1; second < 0x100; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes.push_back(static_cast<char>(second));
      std::size_t total = 0;
      for (char16_t unit : gbk_to_utf16(bytes)) {
        total += static_cast<std::size_t>(gbk_bytes_of_unit(unit));
      }
      ASSERT_EQ(total, bytes.size()) << std::hex << first << " " << second;
    }
  }
}

TEST(CodepageTest, LongMixedTextRoundTrips) {
  std::string gbk;
  std::u16string utf16;
  for (int i = 0; i < 5000; ++i) {
    gbk += "<li>" + kChineseGbk + "</li>";
    utf16 += u"<li>" + kChineseUtf16 + u"</li>";
  }
  // One run of Chinese with no ASCII in it, longer than any buffer a single
  // conversion call writes into.
  for (int i = 0; i < 5000; ++i) {
    gbk += kChineseGbk;
    utf16 += kChineseUtf16;
  }
  EXPECT_EQ(gbk_to_utf16(gbk), utf16);
  EXPECT_EQ(utf16_to_gbk(utf16), gbk);
}

// The decoding rule carried out the plain way: the whole input handed to
// iconv, and wherever iconv stops on a sequence it rejects (or one cut off
// at the end), one U+FFFD and a fresh start at the next byte.
std::u16string reference_decode(iconv_t cd, const std::string& gbk) {
  std::u16string out(2 * gbk.size() + 2, u'\0');
  char* in = const_cast<char*>(gbk.data());
  size_t in_left = gbk.size();
  char* out_ptr = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size() * sizeof(char16_t);
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &out_ptr, &out_left) !=
        static_cast<size_t>(-1)) {
      break;
    }
    EXPECT_TRUE(errno == EILSEQ || errno == EINVAL) << errno;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const char16_t replacement = u'\uFFFD';
    std::memcpy(out_ptr, &replacement, sizeof replacement);
    out_ptr += sizeof replacement;
    out_left -= sizeof replacement;
    ++in;
    --in_left;
  }
  out.resize((reinterpret_cast<char16_t*>(out_ptr) - out.data()));
  return out;
}

class DecoderEquivalenceTest : public testing::Test {
 protected:
  void SetUp() override {
    cd_ = iconv_open(std::endian::native == std::endian::little ? "UTF-16LE"
                                                                : "UTF-16BE",
                     "GBK");
    ASSERT_NE(cd_, reinterpret_cast<iconv_t>(-1));
  }
  void TearDown() override {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  // Counts (and reports the first few of) the inputs the two decoders
  // disagree on.
  void expect_same(const std::string& gbk) {
    const std::u16string expected = reference_decode(cd_, gbk);
    const std::u16string actual = gbk_to_utf16(gbk);
    if (actual == expected) return;
    if (++mismatches_ <= 5) {
      std::string hex;
      for (unsigned char byte : gbk.substr(0, 16)) {
        hex += "0123456789ABCDEF"[byte >> 4];
        hex += "0123456789ABCDEF"[byte & 15];
        hex += ' ';
      }
      ADD_FAILURE() << "decoders differ on " << gbk.size() << " bytes: "
                    << hex;
    }
  }

  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  int mismatches_ = 0;
};

TEST_F(DecoderEquivalenceTest, EveryOneAndTwoByteInput) {
  // Twice: the first pass asks iconv, the second reads the kept answers.
  for (int pass = 0; pass < 2; ++pass) {
    for (int a = 0; a < 256; ++a) {
      expect_same(std::string(1, static_cast<char>(a)));
      for (int b = 0; b < 256; ++b) {
        expect_same({static_cast<char>(a), static_cast<char>(b)});
      }
    }
  }
  EXPECT_EQ(mismatches_, 0);
}

TEST_F(DecoderEquivalenceTest, ThreeByteInputs) {
  // Every lead byte followed by bytes at the edges of the trail ranges, and
  // random triples.
  const unsigned char edges[] = {0x00, 0x30, 0x3F, 0x40, 0x41, 0x7E, 0x7F,
                                 0x80, 0x81, 0xA0, 0xA1, 0xA2, 0xFE, 0xFF};
  for (int a = 0x80; a < 256; ++a) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        expect_same({static_cast<char>(a), static_cast<char>(b),
                     static_cast<char>(c)});
      }
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t bits = random();
    expect_same({static_cast<char>(bits), static_cast<char>(bits >> 8),
                 static_cast<char>(bits >> 16)});
  }
  EXPECT_EQ(mismatches_, 0);
}

TEST_F(DecoderEquivalenceTest, RandomTexts) {
  // Texts of ASCII, valid characters, lone lead bytes and random bytes
  // mixed, long enough to cross the decoder's internal buffer.
  std::mt19937 random(11);
  const std::string pieces[] = {"<li>", "  ", "a", kChineseGbk, kQuoteGbk,
                                "\x81\x40", "\x80", "\xFF", "\xD6",
                                "\x81\x30", std::string(20, 'x')};
  for (int i = 0; i < 300; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 6000);
    while (static_cast<int>(text.size()) < length) {
      if (random() % 3 == 0) {
        text.push_back(static_cast<char>(random()));
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    expect_same(text);
  }
  EXPECT_EQ(mismatches_, 0);
}

TEST_F(DecoderEquivalenceTest, EveryPairInsideALongText) {
  // Every lead byte with every byte after it, each pair followed by two
  // spaces so that the next lead byte begins a character. A long text this
  // full of non-ASCII bytes is decoded a block at a time, from what iconv
  // answered about each lead byte's whole row of pairs at once, unlike the
  // short inputs above.
  std::string text;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      text += {static_cast<char>(lead), static_cast<char>(trail), ' ', ' '};
    }
  }
  EXPECT_EQ(gbk_to_utf16(text), reference_decode(cd_, text));
}

TEST_F(DecoderEquivalenceTest, ThreadsFillingTheCacheTogether) {
  // Every lead byte with every byte after it, each thread starting at a
  // different row, so that threads meet rows the process has not decoded
  // yet at the same time and fill them side by side.
  std::string all_pairs;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      all_pairs += {static_cast<char>(lead), static_cast<char>(trail)};
    }
  }
  constexpr int kThreads = 4;
  std::vector<std::string> texts;
  std::vector<std::u16string> expected;
  for (int i = 0; i < kThreads; ++i) {
    const size_t start = all_pairs.size() / kThreads * i;
    texts.push_back(all_pairs.substr(start) + all_pairs.substr(0, start));
    expected.push_back(reference_decode(cd_, texts.back()));
  }
  std::vector<std::u16string> actual(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { actual[i] = gbk_to_utf16(texts[i]); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
}

}  // namespace
}  // namespace zelvora

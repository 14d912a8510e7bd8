#include "app/command_line/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

// Unit for unit: QString::fromStdU16String would drop a leading U+FEFF,
// which the cases need to keep.
QString qstring(const std::u16string& units) {
  return QString(reinterpret_cast<const QChar*>(units.data()),
                 static_cast<qsizetype>(units.size()));
}

// Each character that a terminal would act on, hide or show as something
// else is named; everything else is written as it is.
TEST(TerminalTextTest, NamesEveryCharacterThatDoesNotPrintAsItself) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string shown;  // UTF-8
  };
  const Case cases[] = {
      {"printable_kept", u"book-7 /?#%\"'<>\\ \u4e2d\u6587\u20ac",
       "book-7 /?#%\"'<>\\ 中文€"},
      {"outside_the_bmp_kept", u"a\U0001F600", "a\U0001F600"},
      {"empty", u"", ""},
      {"right_to_left_override", u"abc\u202Edef.txt", "abc<U+202E>def.txt"},
      {"embeddings_and_isolates",
       u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
       "<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069>"},
      {"directional_marks", u"a\u200E\u200F\u061Cb",
       "a<U+200E><U+200F><U+061C>b"},
      {"line_and_paragraph_separators", u"a\u2028b\u2029c",
       "a<U+2028>b<U+2029>c"},
      {"c0_controls", u"a\nb\rc\td\x1B[31m",
       "a<U+000A>b<U+000D>c<U+0009>d<U+001B>[31m"},
      {"delete_and_c1_controls", u"\x7F\u0085\u009B",
       "<U+007F><U+0085><U+009B>"},
      {"zero_width_and_byte_order_mark", u"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF",
       "a<U+200B>b<U+200C>c<U+200D>d<U+2060>e<U+FEFF>"},
      {"soft_hyphen_and_mongolian_separator", u"a\u00ADb\u180E",
       "a<U+00AD>b<U+180E>"},
      {"spaces_other_than_space", u"a\u00A0b\u2009c\u3000",
       "a<U+00A0>b<U+2009>c<U+3000>"},
      {"fillers_and_variation_selectors", u"\u3164\u115F\uFFA0a\uFE0Fb\u034F",
       "<U+3164><U+115F><U+FFA0>a<U+FE0F>b<U+034F>"},
      {"tag_characters", u"a\U000E0041\U000E007F", "a<U+E0041><U+E007F>"},
      {"private_use_unassigned_and_noncharacters", u"\uE000\u0378\uFFFF",
       "<U+E000><U+0378><U+FFFF>"},
      {"lone_surrogates", u"a\xD800" "b\xDFFF", "a<U+D800>b<U+DFFF>"},
      {"bytes_that_were_no_character", u"a\xDCFF\xDC80", "a<0xFF><0x80>"},
      {"combining_mark_on_a_letter", u"e\u0301\u0323", "e\u0301\u0323"},
      {"combining_mark_with_nothing_to_print_on", u"\u0301a", "<U+0301>a"},
      {"combining_mark_behind_a_named_character", u"\u202E\u0301",
       "<U+202E><U+0301>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminal_text(qstring(c.text), "UTF-8"), c.shown);
  }
}

// What prints as itself is what the terminal's encoding can write; the
// rest is named, and nothing is written in another encoding's bytes.
TEST(TerminalTextTest, WritesTheLocalesEncoding) {
  struct Case {
    const char* name;
    std::u16string text;
    const char* encoding;
    std::string shown;
  };
  const Case cases[] = {
      {"gbk", u"a\u4e2d\u6587", "GBK", "a\xD6\xD0\xCE\xC4"},
      {"gbk_lacks_it", u"\u4e2d\U0001F600", "GBK", "\xD6\xD0<U+1F600>"},
      {"gbk_still_names_the_invisible", u"\u4e2d\u202E\u3000", "GBK",
       "\xD6\xD0<U+202E><U+3000>"},
      {"latin1", u"\u00e9\u4e2d", "ISO-8859-1", "\xE9<U+4E2D>"},
      {"no_converter_keeps_ascii", u"a\u00e9\u4e2d", "NO-SUCH-ENCODING",
       "a<U+00E9><U+4E2D>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminal_text(qstring(c.text), c.encoding), c.shown);
  }
}

}  // namespace
}  // namespace zelvora

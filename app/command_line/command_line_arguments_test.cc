/*
 * Table-driven tests of decode_argument, argument_problem and address_problem. Each case names
 * itself through SCOPED_TRACE, and results are compared unit for unit or as the exact message
 * line. The argument_problem cases run with the encoding UTF-8, which is why a byte's message ends
 * with that name.
 */
#include "app/command_line/command_line_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

// Copies the QString's UTF-16 units so that they compare directly with the u"" literals of the
// cases, and a failure shows which unit differs.
std::u16string utf16(const QString& string) {
  return std::u16string(reinterpret_cast<const char16_t*>(string.utf16()),
                        static_cast<std::size_t>(string.size()));
}

// Unit for unit: QString::fromStdU16String would drop a leading U+FEFF,
// which the cases need to keep.
QString qstring(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()),
                 static_cast<qsizetype>(text.size()));
}

TEST(DecodeArgumentTest, KeepsEachByteThatIsNoCharacterVisible) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* encoding;
    std::u16string decoded;
  };
  // The UTF-8 form of a surrogate, ED A0 80, is not valid UTF-8, so each of its three bytes is
  // kept escaped. GBK bytes read as UTF-8 are kept the same way, and a GBK lead byte cut off at
  // the end is kept alone.
  const Case cases[] = {
      {"utf8", "a\xE4\xB8\xAD", "UTF-8", u"a\u4e2d"},
      {"utf8_bad_byte_inside", "a\xFF" "b", "UTF-8", u"a\xDCFF" "b"},
      {"utf8_cut_off", "a\xE4\xB8", "UTF-8", u"a\xDCE4\xDCB8"},
      {"utf8_encoded_surrogate", "\xED\xA0\x80", "UTF-8",
       u"\xDCED\xDCA0\xDC80"},
      {"gbk", "\xD6\xD0" "a", "GBK", u"\u4e2d" "a"},
      {"gbk_lead_byte_at_the_end", "a\xD6", "GBK", u"a\xDCD6"},
      {"gbk_read_as_utf8", "\xD6\xD0", "UTF-8", u"\xDCD6\xDCD0"},
      {"no_converter", "a\xE4", "NO-SUCH-ENCODING", u"a\xDCE4"},
      {"empty", "", "UTF-8", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16(decode_argument(c.bytes, c.encoding)), c.decoded);
  }
}

TEST(ArgumentProblemTest, NamesTheOptionAndTheFirstCharacterThatStopsIt) {
  struct Case {
    const char* name;
    std::u16string value;
    std::string problem;  // empty: none
  };
  // U+3000 and the euro sign have GBK forms and pass. "#" and "?" pass here because
  // argument_problem looks only at single characters; only address_problem judges where they
  // stand.
  const Case cases[] = {
      {"ascii", u"book-7 /?#%", ""},
      {"chinese_and_full_width_space", u"\u4e2d\u6587\u3000", ""},
      {"euro_sign", u"\u20ac", ""},
      {"empty", u"", ""},
      {"byte_not_valid",
       u"a\xDCD6", "--list: the byte 0xD6 is not valid in the locale's "
                   "encoding, UTF-8"},
      {"line_feed", u"a\nb",
       "--list: the control character U+000A cannot be sent in an address"},
      {"delete", u"\x7f",
       "--list: the control character U+007F cannot be sent in an address"},
      {"c1_control_has_no_gbk_form", u"\u0085",
       "--list: the character U+0085 has no form in the code page GBK"},
      {"emoji", u"a\U0001F600",
       "--list: the character U+1F600 \"\U0001F600\" has no form in the "
       "code page GBK"},
      {"first_one_named", u"\t\xDCD6",
       "--list: the control character U+0009 cannot be sent in an address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first failing character decides the message, so in first_one_named the tab is reported
    // and the escaped byte behind it is not.
    EXPECT_EQ(argument_problem("--list", qstring(c.value), "UTF-8"),
              c.problem);
  }
}

// The refusal is one line whatever the value holds: a character that
// would break the line, reorder it or hide on the terminal is named by its
// code point and never written itself.
TEST(ArgumentProblemTest, NamesWhatWouldNotPrintAsItselfOnlyByItsCodePoint) {
  struct Case {
    const char* name;
    std::u16string value;
    std::string problem;
  };
  // Builds the no-GBK-form message around a name, so that each case below states only the name.
  const auto lacks = [](const std::string& shown) {
    return "--list: the character " + shown +
           " has no form in the code page GBK";
  };
  // Every case but the last is named by its code point alone, because terminal_text writes it that
  // way. In the escape sequence, ESC is refused as a control before the GBK check is reached.
  const Case cases[] = {
      {"right_to_left_override", u"book\u202E7-koob", lacks("U+202E")},
      {"left_to_right_isolate", u"\u2066book", lacks("U+2066")},
      {"line_separator", u"a\u2028b", lacks("U+2028")},
      {"paragraph_separator", u"a\u2029b", lacks("U+2029")},
      {"next_line", u"a\u0085b", lacks("U+0085")},
      {"zero_width_space", u"a\u200Bb", lacks("U+200B")},
      {"zero_width_joiner", u"a\u200Db", lacks("U+200D")},
      {"byte_order_mark", u"\uFEFFa", lacks("U+FEFF")},
      {"soft_hyphen", u"a\u00ADb", lacks("U+00AD")},
      {"variation_selector", u"\u4E2D\uFE0F", lacks("U+FE0F")},
      {"tag_character", u"a\U000E0041", lacks("U+E0041")},
      {"combining_mark_alone", u"\u0301", lacks("U+0301")},
      {"no_break_space", u"a\u00A0b", lacks("U+00A0")},
      {"escape_sequence", u"\x1B]0;title\x07",
       "--list: the control character U+001B cannot be sent in an address"},
      // A character that prints is quoted as well.
      {"printable_quoted", u"a\U0001F600",
       lacks("U+1F600 \"\U0001F600\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(argument_problem("--list", qstring(c.value), "UTF-8"),
              c.problem);
  }
}

TEST(AddressProblemTest, NamesWhatTheAddressWouldNotCarryAsGiven) {
  struct Case {
    const char* name;
    // Built from ASCII literals, which QString reads unchanged.
    QString identifier, segment;
    std::string problem;  // empty: none
  };
  const std::string fragment =
      ": the character \"#\" starts the address's fragment, which is never "
      "sent";
  const std::string dot = " is resolved away in the address, so it cannot "
                          "be sent";
  // Dots that are not a whole path segment pass, and so do dots behind a "?" in either value; a
  // space is refused only at the end of the segment.
  const Case cases[] = {
      {"plain", "book-7", "1", ""},
      {"slashes_and_query", "a/b?c", "2", ""},
      {"dots_that_are_no_segment", "...", ".x", ""},
      {"dots_in_the_query", "a?b/..", "./..", ""},
      {"space_inside", " a b ", " 1", ""},
      {"empty", "", "", ""},
      {"hash_in_identifier", "a#b", "1", "--list" + fragment},
      {"hash_in_segment", "a", "#", "--segment" + fragment},
      {"hash_in_the_query", "a?b#", "1", "--list" + fragment},
      {"dot_dot", "..", "1", "--list: the path segment \"..\"" + dot},
      {"dot", "a/./b", "1", "--list: the path segment \".\"" + dot},
      {"dot_dot_at_the_end", "a", "x/..",
       "--segment: the path segment \"..\"" + dot},
      {"space_at_the_end", "a", "1 ",
       "--segment: a space at the end of the address is dropped, so it "
       "cannot be sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(address_problem(c.identifier, c.segment), c.problem);
  }
}

}  // namespace
}  // namespace zelvora

/*
 * Checks same_text_ignoring_case in both argument orders and checks fold_case against it, over
 * plain ASCII, two-byte characters whose second byte lies in the letter range, and lone lead bytes
 * at the end.
 */
#include "values/case_fold.h"

#include <string>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// Each pair is compared both ways, and the fold keys must agree with the
// comparison.
TEST(CaseFoldTest, OnlyLettersThatAreCharactersOfTheirOwnFold) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool same;
  };
  // For "a\x81" against "A\x81", the letters fold, then the final lead byte is compared alone
  // because no second byte follows it.
  const Case cases[] = {
      {"letters fold", "Content-Type", "cONTENT-tYPE", true},
      {"empty texts", "", "", true},
      {"lengths differ", "ab", "abc", false},
      {"neighbours of the letter ranges stay", "@[`{", "`{@[", false},
      {"digits and signs exact", "1-2", "1-2", true},
      // 81 61 and 81 41 are two different two-byte characters.
      {"trail byte in the letter range", "\x81" "a", "\x81" "A", false},
      {"trail byte, other letters", "\xB0" "z", "\xB0" "Z", false},
      {"same two-byte character", "\x81" "a", "\x81" "a", true},
      {"letter after a two-byte character folds", "\x81" "aB", "\x81" "ab",
       true},
      {"letter before a two-byte character folds", "B\x81" "a", "b\x81" "a",
       true},
      {"second character's trail byte", "x\xD6\xD0\x81" "a", "X\xD6\xD0\x81" "A",
       false},
      {"two-byte bytes never fold", "\xC1\xE1", "\xC1\xC1", false},
      {"lead bytes differ", "\x81" "a", "\x82" "a", false},
      {"lone lead byte at the end", "a\x81", "A\x81", true},
      {"lone lead byte differs", "a\x81", "a\x82", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_text_ignoring_case(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(same_text_ignoring_case(c.b, c.a), c.same) << c.name;
    // Texts of different lengths always give different keys, so only equal-length pairs exercise
    // the fold.
    if (c.a.size() == c.b.size()) {
      EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.same) << c.name;
    }
  }
}

TEST(CaseFoldTest, KeyLowersOnlyLettersOfTheirOwn) {
  EXPECT_EQ(fold_case("WinHttp.WinHttpRequest.5.1"),
            "winhttp.winhttprequest.5.1");
  // The byte 0x81 takes 'A' as its second byte and 0xD6 0xD0 form one character, so only 'B' and
  // 'C' are lowered.
  EXPECT_EQ(fold_case("\x81" "AB\xD6\xD0" "C"), "\x81" "Ab\xD6\xD0" "c");
  // A lead byte at the very end stands alone and is kept as it is, while 'X' is lowered.
  EXPECT_EQ(fold_case("X\x81"), "x\x81");
}

}  // namespace
}  // namespace zelvora

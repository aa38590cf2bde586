#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "text/case_fold.h"
#include "text/log_text.h"
#include "text/trim.h"

namespace {

TEST(TrimControls, RemovesCodesUpTo32AtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {" \t\r\n\x01 Ёлка и ель \x1F ", "Ёлка и ель"},
      {std::string("\0 x\0y \0", 7), std::string("x\0y", 3)},
      {"\x21!\x21", "!!!"},                   // 33 is kept
      {" \xC2\xA0 ", "\xC2\xA0"},             // the no-break space is not a control
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimControls(c.text), c.expected);
}

TEST(OneLine, EveryControlCharacterBecomesOneBlank) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"a\r\nb\rc\nd", "a b c d"},
      {"\n\r\r\n", "   "},  // LF, then CR, then CR LF
      {"end\r", "end "},
      {"\r\r\n\n", "   "},  // CR, CR LF, LF
      {"no break", "no break"},
      {"tab\there", "tab here"},
      {"bell\a esc\x1B[31m red", "bell  esc [31m red"},
      {std::string("nul\0byte", 8), "nul byte"},
      {"unit\x1Fsep del\x7F", "unit sep del "},
      {"\x01\x02\x03", "   "},
      {"Ошибка «ERROR_404» ~!", "Ошибка «ERROR_404» ~!"},  // printable bytes stay, UTF-8 too
      {"\xC2\x85 next line", "\xC2\x85 next line"},        // U+0085 is not a C0 control
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLine(c.text), c.expected) << c.text;
}

TEST(FoldCase, FoldsAsciiAndTheCyrillicBlock) {
  EXPECT_EQ(FoldCase("HTTPS://Host/Path?Q=AZaz09"), "https://host/path?q=azaz09");
  EXPECT_EQ(FoldCase("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"), "абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  EXPECT_EQ(FoldCase("ЀЂЃЄЅІЇЈЉЊЋЌЍЎЏ"), "ѐђѓєѕіїјљњћќѝўџ");
  EXPECT_EQ(FoldCase("абв ёж ѐџ"), "абв ёж ѐџ");  // small letters stay
  EXPECT_EQ(FoldCase("ÀÉ Ѡ Ω"), "ÀÉ Ѡ Ω");         // other scripts are left alone
  EXPECT_EQ(FoldCase("\xD0"), "\xD0");               // a cut sequence is kept as it is
}

TEST(FoldCase, KeysACaseInsensitiveSet) {
  std::unordered_set<std::string> seen{FoldCase("https://site/Каталог/?page=2")};
  EXPECT_TRUE(seen.contains(FoldCase("HTTPS://SITE/КАТАЛОГ/?PAGE=2")));
  EXPECT_FALSE(seen.contains(FoldCase("https://site/Каталог/?page=3")));
  EXPECT_TRUE(EqualsIgnoreCase("Ёж", "ёЖ"));
  EXPECT_FALSE(EqualsIgnoreCase("Еж", "Ёж"));
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
}

}  // namespace

// Character references: the ten plain results, the library's names, numbers,
// and what stays as written.
#include "text/character_references.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/text/naive_reference.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(CharacterReferences, DecodeAsTheirTableSaysInOnePass) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      // The ten names with plain results keep them.
      {"&nbsp;&bull;&times;&quot;&mdash;&ndash;&laquo;&raquo;&lt;&gt;&#039;", " -x\"--\"\"<>'"},
      // Every other HTML 4 name, of one to three UTF-8 bytes, and "&apos;".
      {"&amp; &apos; &copy; &Agrave;&agrave; &euro; &hearts; &thetasym;", "& ' © Àà € ♥ ϑ"},
      // Numbers, decimal and hexadecimal, leading zeros allowed.
      {"&#65;&#x42;&#X43;&#x00000000044; &#1046; &#x1F600; &#39;", "ABCD Ж \U0001F600 '"},
      {"&#x10FFFF;", "\U0010FFFF"},
      // Numbers that are no Unicode scalar value, or 0.
      {"&#0;|&#x0;|&#xD800;|&#57343;|&#x110000;|&#99999999999999999999999;",
       kFffd + "|" + kFffd + "|" + kFffd + "|" + kFffd + "|" + kFffd + "|" + kFffd},
      // One pass: a decoded "&" starts no reference.
      {"&amp;lt; &amp;amp; &&amp;;", "&lt; &amp; &&;"},
      // Names are case-sensitive; unknown names stay as written.
      {"&AMP; &NBSP; &Lt; &unknown; &ap;", "&AMP; &NBSP; &Lt; &unknown; &ap;"},
      // Without its ";" a reference stays as written, as web addresses need.
      {"?id=1&copy=2&reg=ru &amp &#65 &#x41 &nbsp", "?id=1&copy=2&reg=ru &amp &#65 &#x41 &nbsp"},
      // Forms that name nothing.
      {"& &; &#; &#x; &#xG; &#-1; &# 65; &#65 ; & amp;", "& &; &#; &#x; &#xG; &#-1; &# 65; &#65 ; & amp;"},
      {"&#amp; &x41;", "&#amp; &x41;"},
      // Nothing else of the text is touched: tags, line breaks, blanks, other bytes.
      {"<b>\r\n&lt;&gt;</b>  \xFF", "<b>\r\n<></b>  \xFF"},
      {"", ""},
      {"&", "&"},
      {"trailing &amp", "trailing &amp"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.text), c.expected) << c.text;
}

// Texts drawn from the parts of references must decode as the literal reading does.
TEST(CharacterReferences, AgreeWithTheLiteralReadingOnRandomTexts) {
  const char* pieces[] = {"&",  "#",  "x",  "X", ";", "amp", "nbsp", "lt", "copy", "0",
                          "39", "41", "D800", "110000", "F", "Ж", " ", "\0", "AMP", "a"};
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (auto n = random() % 14; n > 0; --n) {
      const char* piece = pieces[random() % std::size(pieces)];
      text += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    ASSERT_EQ(DecodeCharacterReferences(text), naive::DecodeCharacterReferences(text)) << text;
  }
}

}  // namespace

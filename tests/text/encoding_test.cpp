/*
 * Checks conversion between UTF-8 and named charsets in both directions: exact bytes, replacement
 * of bad input, charset errors and long texts. Expected values are spelled as bytes where the
 * charset matters, independent of the converter under test.
 */
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Encoding, Windows1251RoundTripsCyrillic) {
  const std::string cp1251 = "\xC0\xE1\xE2 \xA8\xB8 \xB9";  // "Абв Ёё №"
  EXPECT_EQ(ConvertToUtf8(cp1251, "WINDOWS-1251"), "Абв Ёё №");
  EXPECT_EQ(ConvertFromUtf8("Абв Ёё №", "WINDOWS-1251"), cp1251);
  EXPECT_EQ(ConvertToUtf8("", "WINDOWS-1251"), "");
}

TEST(Encoding, UndefinedAndIllFormedInputBecomesReplacement) {
  EXPECT_EQ(ConvertToUtf8("a\x98z", "WINDOWS-1251"), "a" + kFffd + "z");
  struct Case {
    std::string bytes;
    const char* charset;
    std::string expected;
  };
  // Explicit lengths keep the embedded zero bytes. The pair 3D D8 00 DE reads as D83D DE00, which
  // is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Literals are split before "a" because a hex
  // escape would otherwise swallow it.
  const Case cases[] = {
      {std::string("a\0\x16\x04", 4), "UTF-16LE", "aЖ"},
      {std::string("\0a\x04\x16", 4), "UTF-16BE", "aЖ"},
      {std::string("\x3D\xD8\x00\xDE", 4), "UTF-16LE", "\xF0\x9F\x98\x80"},  // a pair
      {std::string("\x00\xD8" "a\0", 4), "UTF-16LE", kFffd + "a"},  // lone high surrogate
      {std::string("\x00\xDC" "a\0", 4), "UTF-16LE", kFffd + "a"},  // lone low surrogate
      {std::string("a\0b", 3), "UTF-16LE", "a" + kFffd},            // odd trailing byte
      {std::string("a\0\x3D\xD8", 4), "UTF-16LE", "a" + kFffd},     // pair cut at the end
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertToUtf8(c.bytes, c.charset), c.expected);
}

TEST(Encoding, MissingCharactersBecomeQuestionMarks) {
  // Cyrillic Ж is C6 and the euro sign 88; the arrow and the omega have no byte here, so each
  // gives one question mark, not one per UTF-8 byte.
  EXPECT_EQ(ConvertFromUtf8("Ж→Ω€", "WINDOWS-1251"), "\xC6??\x88");
  EXPECT_EQ(ConvertFromUtf8("a\xFF" "b", "WINDOWS-1251"), "a?b");  // repaired first
  EXPECT_EQ(ConvertFromUtf8("Ж\xF0\x9F\x98\x80", "UTF-16BE"),
            std::string("\x04\x16\xD8\x3D\xDE\x00", 6));
  // The cut-off lead byte becomes U+FFFD, which UTF-16 can hold, so it appears as FD FF rather
  // than a question mark.
  EXPECT_EQ(ConvertFromUtf8("a\xC3", "UTF-16LE"), std::string("a\0\xFD\xFF", 4));
}

TEST(Encoding, UnknownCharsetThrowsNamingIt) {
  try {
    ConvertToUtf8("x", "NO-SUCH-CHARSET");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("NO-SUCH-CHARSET"), std::string::npos);
  }
  EXPECT_THROW(ConvertFromUtf8("x", "NO-SUCH-CHARSET"), std::runtime_error);
}

TEST(Encoding, LongInputsConvertCompletely) {
  std::string utf8;
  for (int i = 0; i < 20000; ++i) utf8 += "Ёлка ";
  const std::string cp1251 = ConvertFromUtf8(utf8, "WINDOWS-1251");
  // Five characters of one byte each, 20000 times; the UTF-8 side has 9 bytes per round, 180000 in
  // all.
  EXPECT_EQ(cp1251.size(), 100000u);
  EXPECT_EQ(ConvertToUtf8(cp1251, "WINDOWS-1251"), utf8);
}

}  // namespace

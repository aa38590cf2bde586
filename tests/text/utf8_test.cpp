#include "text/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/text/naive_reference.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, WellFormedTextPassesUnchanged) {
  const std::string samples[] = {
      "", "plain", "Ромашка и Ёлка", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
      "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", std::string(1, '\0'),
  };
  for (const std::string& s : samples) {
    EXPECT_TRUE(IsValidUtf8(s)) << s;
    EXPECT_EQ(ReplaceInvalidUtf8(s), s);
  }
}

TEST(Utf8, EachMaximalSubpartBecomesOneReplacement) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const std::string r = kFffd;
  const Case cases[] = {
      {"\x80", r},                                  // lone continuation bytes
      {"a\x80\xBF" "b", "a" + r + r + "b"},
      {"\xC3", r},                                  // truncated 2-byte at the end
      {"\xC3(", r + "("},
      {"\xE2\x82", r},                              // truncated 3-byte: one subpart
      {"\xE2\x82(", r + "("},
      {"\xF0\x9F\x98", r},                          // truncated 4-byte: one subpart
      {"\xF0\x9F\x98" "abc", r + "abc"},
      {"\xC0\x80", r + r},                          // overlong two-byte
      {"\xC1\xBF", r + r},
      {"\xE0\x80\x80", r + r + r},                  // overlong three-byte
      {"\xF0\x80\x80\x80", r + r + r + r},          // overlong four-byte
      {"\xED\xA0\x80", r + r + r},                  // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},          // above U+10FFFF
      {"\xF5\x80", r + r},
      {"\xFF\xFE", r + r},
      // The standard's own example of maximal subparts.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"Ж\xD0", "Ж" + r},                          // truncated at the very end
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsValidUtf8(c.bytes));
    EXPECT_EQ(ReplaceInvalidUtf8(c.bytes), c.expected);
    EXPECT_EQ(naive::ReplaceInvalidUtf8(c.bytes), c.expected);  // the fuzz oracle agrees too
  }
}

TEST(Utf8, RandomBytesRepairLikeTheRangeReading) {
  std::mt19937 random(99);
  const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                       0xC0, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4,
                                       0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 24, ' ');
    for (char& c : bytes) c = static_cast<char>(interesting[random() % std::size(interesting)]);
    const std::string repaired = ReplaceInvalidUtf8(bytes);
    ASSERT_EQ(repaired, naive::ReplaceInvalidUtf8(bytes));
    ASSERT_TRUE(IsValidUtf8(repaired));
    ASSERT_EQ(IsValidUtf8(bytes), repaired == bytes);
  }
}

// Every value up to and past the last code point: a scalar value gives the well-formed
// sequence the range reading gives, a surrogate or a larger value gives U+FFFD.
TEST(Utf8, AppendsEveryScalarValueAndReplacesTheRest) {
  for (char32_t value = 0; value <= 0x110010; ++value) {
    std::string out = "x";
    AppendUtf8(out, value);
    const bool scalar = value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF);
    const std::string expected = "x" + (scalar ? naive::EncodeUtf8(value) : kFffd);
    ASSERT_EQ(out, expected) << std::hex << static_cast<uint32_t>(value);
  }
  ASSERT_EQ(naive::EncodeUtf8(0x10FFFF), "\xF4\x8F\xBF\xBF");  // the reading itself, at its ends
  ASSERT_EQ(naive::EncodeUtf8(0x80), "\xC2\x80");
  std::string out;
  AppendUtf8(out, 0xFFFFFFFF);
  EXPECT_EQ(out, kFffd);
}

TEST(Utf8, CutsWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 2, "ab"},
      {"abc", 5, "abc"},
      {"abc", 0, ""},
      {"ЖёлтыйЯ", 3, "Жёл"},
      {"a\xF0\x9F\x98\x80z", 2, "a\xF0\x9F\x98\x80"},
      {"\xE2\x82" "ab", 1, "\xE2\x82"},  // an ill-formed part counts as one character
  };
  for (const Case& c : cases) EXPECT_EQ(CutToCharacters(c.text, c.max), c.expected) << c.text;
}

}  // namespace

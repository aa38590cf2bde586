#include "text/marker_extraction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/text/naive_reference.h"

namespace {

struct BetweenCase {
  const char* text;
  const char* start;
  const char* second;
  const char* end;
  const char* expected;
};

TEST(ExtractBetween, CutsAsTheMarkersSay) {
  const BetweenCase cases[] = {
      {"a[1]b[2]", "[", "", "]", "1"},                  // first start marker wins
      {"x]y[z", "[", "", "]", ""},                      // end marker only before the start
      {"a[bc", "[", "", "]", ""},                       // end marker missing after the start
      {"a[]b", "[", "", "]", ""},                       // end right after start
      {"whole text", "", "", "", "whole text"},         // all markers empty
      {"ab[cd", "[", "", "", "cd"},                     // end empty: to the end
      {"ab[", "[", "", "", ""},                         // start at the very end
      {"head:x", "", "", ":", "head"},                  // start empty: from the start
      {"#2 a #1 b #2 c;", "#1", "#2", ";", " c"},       // second marker after the start only
      {"#1 b", "#1", "#2", ";", ""},                    // second marker missing
      {"<td class=\"v\">42</td>", "<td class=\"v\">", "", ">", "42</td"},  // end not in start
      {"<h1>Ромашка</h1>", "<h1>", "", "</h1>", "Ромашка"},
      {"", "", "", "", ""},
      {"", "a", "", "", ""},
      {"abc", "abcd", "", "", ""},                      // marker longer than text
  };
  for (const BetweenCase& c : cases) {
    EXPECT_EQ(ExtractBetween(c.text, c.start, c.second, c.end), c.expected)
        << c.text << " | " << c.start << " | " << c.second << " | " << c.end;
  }
}

struct BackwardCase {
  const char* text;
  const char* anchor;
  const char* second;
  const char* start;
  const char* expected;
};

// An empty view may carry a null pointer; no search may hand it to the C library.
TEST(MarkerExtraction, EmptyViewsWithoutStorage) {
  const std::string_view none;
  EXPECT_EQ(ExtractBetween(none, "a", "", ""), "");
  EXPECT_EQ(ExtractBetween("ab", none, none, none), "ab");
  EXPECT_EQ(ExtractBetweenBackward(none, "a", "", "b"), "");
  EXPECT_EQ(LastPos("a", none, 5), 0);
  EXPECT_EQ(ReplaceAll(none, "a", "b"), "");
}

TEST(ExtractBetweenBackward, ReadsFromTheEnd) {
  const BackwardCase cases[] = {
      // The last "\">Next" and the quote before it: an attribute closed by the anchor.
      {"<a href=\"/p1\">Next</a><a href=\"/p2\">Next</a>", "\">Next", "", "\"", "/p2"},
      {"no start marker here|A", "|A", "", "[", ""},
      {"A", "A", "", "", ""},                          // empty start marker
      {"[x]", "", "", "[", ""},                        // empty anchor
      {"xyz", "q", "", "x", ""},                       // anchor missing
      // The start marker must end before the anchor begins: "\"" is not the anchor's own.
      {"\"abc", "\"abc", "", "\"", ""},
      // Second anchor: the last one before the last anchor, then the start before it.
      {"(1) S (2) S (3) A S", "A", "S", "(", "2) "},
      {"(1) A", "A", "S", "(", ""},                    // second anchor missing before
      {"(ab)", ")", "", "(", "ab"},
      {"((", "(", "", "(", ""},                        // adjacent: empty cut
  };
  for (const BackwardCase& c : cases) {
    EXPECT_EQ(ExtractBetweenBackward(c.text, c.anchor, c.second, c.start), c.expected)
        << c.text << " | " << c.anchor << " | " << c.second << " | " << c.start;
  }
}

TEST(LastPos, FindsTheLastWholeOccurrenceWithinTheLimit) {
  struct Case {
    const char* sub;
    const char* text;
    int32_t limit;
    int32_t expected;
  };
  const Case cases[] = {
      {"aa", "aaa", 100, 2},          // overlapping occurrences count
      {"ab", "xabxab", 5, 2},         // limit ends inside the second occurrence
      {"ab", "xabxab", 6, 5},
      {"ab", "xabxab", 0, 0},
      {"ab", "xabxab", -5, 0},
      {"", "abc", 3, 0},
      {"a", "", 3, 0},
      {"b", "abcb", 2147483647, 4},
      {"бв", "абвабв", 12, 9},        // byte positions in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastPos(c.sub, c.text, c.limit), c.expected) << c.sub << " in " << c.text;
  }
}

TEST(LastPos, LongTextsTakeTheFastPathWithTheSameResult) {
  std::string page(5000, 'x');
  page.replace(100, 6, "<a b=\"");
  page.replace(4000, 6, "<a b=\"");
  EXPECT_EQ(LastPos("<a b=\"", page, 2147483647), 4001);
  EXPECT_EQ(LastPos("<a b=\"", page, 4005), 101);
  EXPECT_EQ(LastPos("<a b=\"", page, 4006), 4001);
  EXPECT_EQ(LastPos("<a b=\"", page, 105), 0);
  EXPECT_EQ(LastPos("xx", page, 5000), 4999);
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"aaa", "aa", "b", "ba"},       // no overlap
      {"ab", "a", "aa", "aab"},       // inserted text is not searched again
      {"xax", "a", "", "xx"},         // empty replacement deletes
      {"abc", "", "z", "abc"},        // empty From leaves the text
      {"", "a", "b", ""},
      {"ёжик ёж", "ёж", "ЁЖ", "ЁЖик ЁЖ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
  }
}

// Random texts over a tiny alphabet hit every boundary; the literal readings of
// the algorithms must agree with the fast helpers on all of them.
TEST(MarkerExtraction, AgreesWithTheLiteralAlgorithmsOnRandomTexts) {
  std::mt19937 random(20240611);
  auto draw = [&](std::size_t maxLength) {
    std::string s(random() % (maxLength + 1), ' ');
    for (char& c : s) c = "ab<>\""[random() % 5];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = draw(round % 10 == 0 ? 200 : 24);
    const std::string m1 = draw(3), m2 = draw(2), m3 = draw(2);
    const int32_t limit = static_cast<int32_t>(random() % (text.size() + 3)) - 1;
    ASSERT_EQ(ExtractBetween(text, m1, m2, m3), naive::ExtractBetween(text, m1, m2, m3))
        << text << " | " << m1 << " | " << m2 << " | " << m3;
    ASSERT_EQ(ExtractBetweenBackward(text, m1, m2, m3),
              naive::ExtractBetweenBackward(text, m1, m2, m3))
        << text << " | " << m1 << " | " << m2 << " | " << m3;
    ASSERT_EQ(LastPos(m1, text, limit), naive::LastPos(m1, text, limit)) << text << " " << limit;
    ASSERT_EQ(ReplaceAll(text, m1, m2), naive::ReplaceAll(text, m1, m2)) << text;
  }
}

}  // namespace

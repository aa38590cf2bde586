#include "text/html_to_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/text/naive_reference.h"

namespace {

TEST(HtmlToText, FollowsTheReplacementRowsAndTheStripLoop) {
  struct Case {
    const char* fragment;
    const char* expected;
  };
  const Case cases[] = {
      {"  plain text  ", "  plain text  "},  // unchanged, blanks kept
      {"", ""},
      {"one\r\ntwo\nthree\rfour", "onetwothreefour"},  // line breaks removed, not blanks
      {"a<br>b", "a b"},
      {"a<br/>b<br />c<BR>d", "abcd"},  // other line break spellings are plain tags
      {"&lt;b&gt;bold&lt;/b&gt;", "bold"},  // encoded tags are decoded, then stripped
      {"x&lt;br&gt;y", "x y"},              // an encoded <br> becomes a blank
      {"a &lt; b and more", "a "},          // a lone "<" deletes the rest
      {"a > b", "a > b"},
      {"x<!-- c > d -->y", "x d -->y"},     // a comment ends at its first ">"
      {"&laquo;Ромашка&raquo; «как есть»", "\"Ромашка\" «как есть»"},
      {"&amp; &amp;nbsp; &AMP; &#39; &NBSP;", "&amp; &amp;nbsp; &AMP; &#39; &NBSP;"},
      {"&nbsp;&bull;&times;&quot;&mdash;&ndash;&#039;", " -x\"--'"},
      {"&nbsp", "&nbsp"},
      {"<b\nr>x", "x"},           // joined by the line break removal, stripped as a tag
      {"<b\r\nr>x", "x"},
      {"&nb\nsp;", "&nbsp;"},      // entities are decoded before the line breaks go
      {"<a <br> x>y", "y"},        // "<br>" inside a tag is a blank inside that tag
      {"<a href=\"/x\">Link</a> text", "Link text"},
      {"<<br>>", ""},               // "<br>" goes first: "< >" is then one tag
      {"&&lt;&&gt;", "&"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.fragment), c.expected) << c.fragment;
}

// Texts drawn from the pieces that interact (entities, "<br>", angle brackets,
// line breaks) must come out as the literal replacement chain gives them.
TEST(HtmlToText, AgreesWithTheLiteralChainOnRandomFragments) {
  const char* pieces[] = {"&lt;", "&gt;", "&nbsp;", "&nb", "sp;", "<br>", "<b", "r>", "<",
                          ">",    "\r",   "\n",     "&",   "amp;", "Ж",   "x",  " ",  "&#039;"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string fragment;
    for (auto n = random() % 12; n > 0; --n) fragment += pieces[random() % std::size(pieces)];
    ASSERT_EQ(HtmlToText(fragment), naive::HtmlToText(fragment)) << fragment;
  }
}

}  // namespace

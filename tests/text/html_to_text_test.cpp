#include "text/html_to_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/text/naive_reference.h"

namespace {

TEST(HtmlToText, LineBreaksAndTagsGoFirstThenReferencesAreDecoded) {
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
      {"Цена &lt; 100", "Цена < 100"},  // a "<" of the text deletes nothing
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},  // an encoded tag is shown as written
      {"x&lt;br&gt;y", "x<br>y"},
      {"a > b", "a > b"},
      {"x<!-- c > d -->y", "x d -->y"},  // a comment ends at its first ">"
      {"&laquo;Ромашка&raquo; «как есть»", "\"Ромашка\" «как есть»"},
      {"&nbsp;&bull;&times;&quot;&mdash;&ndash;&#039;&lt;&gt;", " -x\"--'<>"},
      {"ООО &quot;Акме&quot; &amp; Ко", "ООО \"Акме\" & Ко"},
      {"&amp;lt; &amp;nbsp;", "&lt; &nbsp;"},  // a decoded "&" starts no reference
      {"&nb\nsp;", " "},                         // the line break goes before decoding
      {"&l<b>t;", "<"},                           // and so does a tag
      {"&lt<br>;", "&lt ;"},
      {"<b\nr>x", "x"},  // joined by the line break removal, stripped as a tag
      {"<b\r\nr>x", "x"},
      {"<a <br> x>y", "y"},  // "<br>" inside a tag is a blank inside that tag
      {"<a href=\"/x\">Link</a> text", "Link text"},
      {"<<br>>", ""},  // "<br>" goes first: "< >" is then one tag
      {"<a title=\"&gt;\">x</a>", "x"},  // a reference inside a tag goes with the tag
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.fragment), c.expected) << c.fragment;
}

// Texts drawn from the pieces that interact (references and their parts, "<br>",
// angle brackets, line breaks) must come out as the literal reading gives them.
TEST(HtmlToText, AgreesWithTheLiteralReadingOnRandomFragments) {
  const char* pieces[] = {"&lt;", "&gt;", "&nbsp;", "&nb", "sp;", "<br>", "<b", "r>", "<",
                          ">",    "\r",   "\n",     "&",   "amp;", "Ж",   "x",  " ",  "&#039;",
                          "&#",   "x41;", "0;",     ";",   "&copy", "D800;", "&#x"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string fragment;
    for (auto n = random() % 12; n > 0; --n) fragment += pieces[random() % std::size(pieces)];
    ASSERT_EQ(HtmlToText(fragment), naive::HtmlToText(fragment)) << fragment;
  }
}

}  // namespace

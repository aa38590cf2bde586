// HTML text cleaning in two linear passes that give the same text as the ordered
// replacements, the strip loop and the decoding of text/html_to_text.h:
//
// Pass 1 replaces "<br>", drops carriage returns and line feeds, and strips the
// tags, all at once. "<br>" is matched before the line breaks go, so "<b\nr>"
// survives as "<br>" and is stripped as a tag. Deleting a tag never puts a "<"
// before the read point, so the strip loop that searches again from the start is
// a single scan: outside a tag copy, inside a tag skip to ">"; an unclosed tag runs
// to the end.
//
// Pass 2 decodes the character references of what is left.
#include "text/html_to_text.h"

#include "text/character_references.h"

namespace {

constexpr std::string_view kLineBreakTag = "<br>";

// Pass 1, in place: the write point never passes the read point.
void StripTagsInPlace(std::string& text) {
  const std::string_view view(text);
  std::size_t write = 0;
  bool inTag = false;
  for (std::size_t read = 0; read < view.size(); ++read) {
    const char c = view[read];
    if (c == '<' && view.substr(read).starts_with(kLineBreakTag)) {
      if (!inTag) text[write++] = ' ';
      read += kLineBreakTag.size() - 1;
    } else if (c == '\r' || c == '\n') {
      // removed everywhere
    } else if (inTag) {
      inTag = c != '>';
    } else if (c == '<') {
      inTag = true;
    } else {
      text[write++] = c;
    }
  }
  text.resize(write);
}

}  // namespace

std::string HtmlToText(std::string_view Fragment) {
  std::string text(Fragment);
  StripTagsInPlace(text);
  return DecodeCharacterReferences(text);
}

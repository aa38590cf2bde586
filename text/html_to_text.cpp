// HTML text cleaning in two linear passes that give the same text as the ordered
// replacements and the strip loop of text/html_to_text.h:
//
// Pass 1 decodes the eleven entities in one left-to-right scan. That equals the
// eleven ReplaceAll rows in turn because every entity begins with "&", ends at
// its first ";" and holds neither inside, so two occurrences never overlap, and
// no replacement character (" - x \" < > '") occurs in any entity, so a
// replacement never forms or breaks a later row's match.
//
// Pass 2 replaces "<br>", drops carriage returns and line feeds, and strips the
// tags, all at once. "<br>" is matched on the pass 1 text (before the line breaks
// go), so "<b\nr>" survives as "<br>" and is stripped as a tag. Deleting a tag
// never puts a "<" before the read point, so the strip loop that searches again
// from the start is a single scan: outside a tag copy, inside a tag skip to ">";
// an unclosed tag runs to the end.
#include "text/html_to_text.h"

#include <array>
#include <cstring>

namespace {

struct Entity {
  std::string_view name;  // from "&" to ";" included
  char replacement;
};

constexpr std::array<Entity, 11> kEntities{{
    {"&nbsp;", ' '},
    {"&bull;", '-'},
    {"&times;", 'x'},
    {"&quot;", '"'},
    {"&mdash;", '-'},
    {"&ndash;", '-'},
    {"&laquo;", '"'},
    {"&raquo;", '"'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&#039;", '\''},
}};

constexpr std::string_view kLineBreakTag = "<br>";

// The entity that begins at the start of rest, or nullptr.
const Entity* EntityAt(std::string_view rest) {
  for (const Entity& entity : kEntities) {
    if (rest.starts_with(entity.name)) return &entity;
  }
  return nullptr;
}

std::string DecodeEntities(std::string_view fragment) {
  std::string decoded;
  decoded.reserve(fragment.size());
  std::size_t read = 0;
  while (read < fragment.size()) {
    const void* amp = std::memchr(fragment.data() + read, '&', fragment.size() - read);
    const std::size_t next =
        amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - fragment.data())
            : fragment.size();
    decoded.append(fragment.substr(read, next - read));
    if (next == fragment.size()) break;
    if (const Entity* entity = EntityAt(fragment.substr(next))) {
      decoded.push_back(entity->replacement);
      read = next + entity->name.size();
    } else {
      decoded.push_back('&');
      read = next + 1;
    }
  }
  return decoded;
}

// Pass 2, in place: the write point never passes the read point.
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
  std::string text = DecodeEntities(Fragment);
  StripTagsInPlace(text);
  return text;
}

// HTML text cleaning: a fragment of page markup becomes the plain text a page shows, for
// a cell.
//
// Contract: a free function without state, callable from any thread; it never
// fails. The result is exactly what these steps give, in this order:
//   1. ReplaceAll of each row, one after the other, each on the result of the
//      one before: "<br>" -> " ", carriage return -> "", line feed -> "";
//   2. while the text holds a "<": delete from its first "<" to the first ">"
//      after it, both included, or to the end when there is no such ">";
//   3. DecodeCharacterReferences (text/character_references.h): the references
//      are decoded only now, so an encoded "&lt;" is a "<" of the text, never the
//      start of a tag, and an encoded tag is shown as written.
// Nothing is trimmed. The work is linear in the length of the fragment.
#pragma once

#include <string>
#include <string_view>

std::string HtmlToText(std::string_view Fragment);

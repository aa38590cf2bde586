// HTML text cleaning: a fragment of page markup becomes plain text for a cell.
//
// Contract: a free function without state, callable from any thread; it never
// fails. The result is exactly what these steps give, in this order:
//   1. ReplaceAll of each row, one after the other, each on the result of the
//      one before: "&nbsp;" -> " ", "&bull;" -> "-", "&times;" -> "x",
//      "&quot;" -> "\"", "&mdash;" -> "-", "&ndash;" -> "-", "&laquo;" -> "\"",
//      "&raquo;" -> "\"", "&lt;" -> "<", "&gt;" -> ">", "&#039;" -> "'",
//      "<br>" -> " ", carriage return -> "", line feed -> "";
//   2. while the text holds a "<": delete from its first "<" to the first ">"
//      after it, both included, or to the end when there is no such ">".
// No other entity is decoded; nothing is trimmed. The work is linear in the
// length of the fragment.
#pragma once

#include <string>
#include <string_view>

std::string HtmlToText(std::string_view Fragment);

// Character references of page text ("&name;", "&#digits;", "&#xhex;") decoded to UTF-8.
//
// Contract: a pure function, callable from any thread; it never fails beyond
// std::bad_alloc. One left-to-right pass, linear in the text's length: what a reference
// decodes to is never read again, so a decoded "&" never starts another reference.
//
// - A reference runs from its "&" to a ";" and needs that ";". Without it the text stays
//   as written: cells carry web addresses and query strings ("?id=1&copy=2",
//   "&reg=ru"), which a decoder of bare names would rewrite.
// - Named references, case-sensitive: ten names keep the plain results cells have
//   always had ("&nbsp;" -> " ", "&bull;" -> "-", "&times;" -> "x", "&quot;" -> "\"",
//   "&mdash;" and "&ndash;" -> "-", "&laquo;" and "&raquo;" -> "\"", "&lt;" -> "<",
//   "&gt;" -> ">"); every other name of libxml2's table of HTML 4 entities (which also
//   holds "&apos;") becomes its character.
// - Numeric references, decimal or hexadecimal ("&#x" or "&#X"), with any number of
//   digits: their character; U+FFFD when the number is 0, a surrogate or above U+10FFFF.
// - Anything else that begins with "&" (an unknown name, "&;", "&#;") stays as written.
#pragma once

#include <string>
#include <string_view>

std::string DecodeCharacterReferences(std::string_view text);

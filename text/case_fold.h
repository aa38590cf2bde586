// Letter case folding for comparisons that ignore case, such as the
// case-insensitive set of listing URLs already queued (a set keyed by FoldCase).
//
// Contract: pure functions, callable from any thread. Only ASCII letters and the
// Cyrillic letters U+0400..U+045F (А-Я/а-я, Ё/ё and the others of that block)
// are folded, each capital to its small letter; every other byte, ill-formed
// UTF-8 included, is kept as it is. Folding keeps the byte length.
#pragma once

#include <string>
#include <string_view>

// utf8 with every capital of those letters replaced by its small letter.
std::string FoldCase(std::string_view utf8);

// True when FoldCase(a) == FoldCase(b).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

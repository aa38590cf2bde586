// Column letters in A1 reference style: 1 -> "A", 26 -> "Z", 27 -> "AA", 703 -> "AAA".
// Stateless; callable from any thread. A column number below 1 has no letters and
// gives an empty text.
#pragma once

#include <string>

std::string ColumnLetters(int column);

/*
 * Leading letters come from recursion: 52 gives 51 / 26 = 1 and 51 % 26 = 25, "AZ".
 */
#include "scraper/column_letters.h"

std::string ColumnLetters(int column) {
  if (column < 1) return {};
  std::string letters;
  if (column > 26) letters = ColumnLetters((column - 1) / 26);
  letters += static_cast<char>('A' + (column - 1) % 26);
  return letters;
}

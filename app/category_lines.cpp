// The line rules of categories.txt: splitting text into lines and reading one line.
#include <string>
#include <string_view>
#include <vector>

#include "app/category_file.h"

CategoryEntry ParseCategoryLine(std::string_view line) {
  // Only the first "=" separates: "a=b=c" gives label "a" and URL "b=c", and "a=" gives an empty
  // URL rather than "0".
  const auto separator = line.find('=');
  if (separator == std::string_view::npos) return {std::string(line), "0"};
  return {std::string(line.substr(0, separator)), std::string(line.substr(separator + 1))};
}

std::vector<std::string> SplitCategoryLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t lineStart = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const char c = text[position];
    if (c != '\r' && c != '\n') {
      ++position;
      continue;
    }
    lines.emplace_back(text.substr(lineStart, position - lineStart));
    // CR LF is consumed as one line end, so "a\r\nb" gives two lines; for "a\n\rb" each character
    // ends a line and an empty one comes between.
    const bool crLf = c == '\r' && position + 1 < text.size() && text[position + 1] == '\n';
    position += crLf ? 2 : 1;
    lineStart = position;
  }
  if (lineStart < text.size()) lines.emplace_back(text.substr(lineStart));
  return lines;
}

// Case folding on UTF-8 bytes. The Cyrillic capitals are two-byte sequences:
//   U+0400..U+040F  D0 80..8F  ->  U+0450..U+045F  D1 90..9F
//   U+0410..U+041F  D0 90..9F  ->  U+0430..U+043F  D0 B0..BF
//   U+0420..U+042F  D0 A0..AF  ->  U+0440..U+044F  D1 80..8F
// D0 is always a lead byte, so a D0 pair is never the tail of another character.
#include "text/case_fold.h"

#include <cstdint>

namespace {

// Folds the character at text[i] (and text[i + 1]) in place; returns the number
// of bytes it covered.
std::size_t FoldAt(std::string& text, std::size_t i) {
  const auto byte = static_cast<uint8_t>(text[i]);
  if (byte >= 'A' && byte <= 'Z') {
    text[i] = static_cast<char>(byte - 'A' + 'a');
    return 1;
  }
  if (byte != 0xD0 || i + 1 >= text.size()) return 1;
  const auto second = static_cast<uint8_t>(text[i + 1]);
  if (second >= 0x80 && second <= 0x8F) {
    text[i] = static_cast<char>(0xD1);
    text[i + 1] = static_cast<char>(second + 0x10);
  } else if (second >= 0x90 && second <= 0x9F) {
    text[i + 1] = static_cast<char>(second + 0x20);
  } else if (second >= 0xA0 && second <= 0xAF) {
    text[i] = static_cast<char>(0xD1);
    text[i + 1] = static_cast<char>(second - 0x20);
  } else {
    return 1;
  }
  return 2;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string folded(utf8);
  for (std::size_t i = 0; i < folded.size();) i += FoldAt(folded, i);
  return folded;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

// FitCellText on any bytes and limit. Input: two bytes of limit (little-endian), then
// the text. The result is the text repaired as ReplaceInvalidUtf8 does, cut to its
// longest head of whole characters within the limit in UTF-16 code units (counted here
// from the bytes: one unit a character, two for one of four bytes), and it is cut
// exactly when the repaired text does not fit. Well-formed text no longer in bytes than
// the limit comes back unchanged, as the workbook's fast path for such text assumes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scraper/cell_text.h"
#include "text/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// UTF-16 code units of well-formed UTF-8.
std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsContinuation(byte)) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The length of the character that begins at `pos` of well-formed UTF-8.
std::size_t CharacterLength(std::string_view utf8, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[end]))) ++end;
  return end - pos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = data[0] | (std::size_t{data[1]} << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const CellText fitted = FitCellText(text, limit);
  const std::string repaired = ReplaceInvalidUtf8(text);

  Check(IsValidUtf8(fitted.text));
  Check(repaired.starts_with(fitted.text));
  Check(Utf16Units(fitted.text) <= limit);
  Check(fitted.cut == (fitted.text.size() < repaired.size()));
  if (fitted.cut) {
    const std::size_t next = CharacterLength(repaired, fitted.text.size());
    Check(Utf16Units(repaired.substr(0, fitted.text.size() + next)) > limit);
  }
  if (IsValidUtf8(text) && text.size() <= limit) Check(!fitted.cut && fitted.text == text);
  return 0;
}

// Fitting a text to a workbook cell; see scraper/cell_text.h.
#include "scraper/cell_text.h"

#include "text/utf8.h"

namespace {

// UTF-16 code units of a well-formed UTF-8 sequence of `length` bytes.
std::size_t Utf16Units(std::size_t length) { return length == 4 ? 2 : 1; }

}  // namespace

CellText FitCellText(std::string_view text, std::size_t limit) {
  CellText fitted;
  fitted.text.reserve(text.size());
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = NextUtf8Step(text.substr(pos));
    const std::size_t charUnits = step.valid ? Utf16Units(step.length) : 1;
    if (units + charUnits > limit) {
      fitted.cut = true;
      break;
    }
    units += charUnits;
    if (step.valid) {
      fitted.text.append(text, pos, step.length);
    } else {
      fitted.text += kReplacementCharacter;
    }
    pos += step.length;
  }
  return fitted;
}

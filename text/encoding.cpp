// Code page conversion; see text/encoding.h. The conversion runs piecewise:
// iconv converts up to a sequence it cannot take, the caller's rule replaces
// that sequence, and the conversion goes on after it.
#include "text/encoding.h"

#include <strings.h>

#include <algorithm>

#include "text/iconv_converter.h"
#include "text/utf8.h"

namespace {

// The code unit size of a charset: what one undefined unit spans.
std::size_t UnitSize(const char* charset) {
  if (strncasecmp(charset, "UTF-16", 6) == 0 || strncasecmp(charset, "UCS-2", 5) == 0) return 2;
  if (strncasecmp(charset, "UTF-32", 6) == 0 || strncasecmp(charset, "UCS-4", 5) == 0) return 4;
  return 1;
}

// "?" in the target charset.
std::string QuestionMarkIn(const char* charset) {
  IconvConverter converter(charset, "UTF-8");
  std::string mark;
  converter.Convert("?", mark);
  converter.Finish(mark);
  return mark;
}

}  // namespace

std::string ConvertToUtf8(std::string_view bytes, const char* charset) {
  IconvConverter converter("UTF-8", charset);
  const std::size_t unit = UnitSize(charset);
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  while (!bytes.empty()) {
    const IconvConverter::Result result = converter.Convert(bytes, utf8);
    bytes.remove_prefix(result.consumed);
    if (result.stop == IconvConverter::Stop::Done) break;
    utf8.append(kReplacementCharacter);
    if (result.stop == IconvConverter::Stop::Incomplete) break;
    bytes.remove_prefix(std::min(unit, bytes.size()));
  }
  converter.Finish(utf8);
  return utf8;
}

std::string ConvertFromUtf8(std::string_view utf8, const char* charset) {
  IconvConverter converter(charset, "UTF-8");
  const std::string repaired = ReplaceInvalidUtf8(utf8);
  std::string_view rest(repaired);
  std::string converted;
  converted.reserve(rest.size());
  std::string questionMark;
  while (!rest.empty()) {
    const IconvConverter::Result result = converter.Convert(rest, converted);
    rest.remove_prefix(result.consumed);
    if (result.stop == IconvConverter::Stop::Done) break;
    if (questionMark.empty()) questionMark = QuestionMarkIn(charset);
    converted.append(questionMark);
    rest.remove_prefix(NextUtf8Step(rest).length);
  }
  converter.Finish(converted);
  return converted;
}

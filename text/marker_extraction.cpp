// Marker extraction on UTF-8 bytes; see text/marker_extraction.h for the contract.
#include "text/marker_extraction.h"

#include <algorithm>
#include <limits>

#include "text/byte_search.h"

namespace {

// Cuts values out of text by moving from marker to marker: forward with FindForward, backward
// through LastPos, where each position found bounds the next search. Forward code counts from 0,
// but LastPos counts from 1, so its results lose 1 before they serve as indexes.
constexpr std::size_t kNotFound = std::string_view::npos;

}  // namespace

std::string ExtractBetween(std::string_view Text, std::string_view StartMarker,
                           std::string_view SecondMarker, std::string_view EndMarker) {
  std::size_t begin = 0;
  if (!StartMarker.empty()) {
    const std::size_t start = FindForward(Text, StartMarker, 0);
    if (start == kNotFound) return {};
    begin = start + StartMarker.size();
  }
  if (!SecondMarker.empty()) {
    const std::size_t second = FindForward(Text, SecondMarker, begin);
    if (second == kNotFound) return {};
    begin = second + SecondMarker.size();
  }
  std::size_t end = Text.size();
  if (!EndMarker.empty()) {
    end = FindForward(Text, EndMarker, begin);
    if (end == kNotFound) return {};
  }
  return std::string(Text.substr(begin, end - begin));
}

int32_t LastPos(std::string_view SubText, std::string_view Text, int32_t Limit) {
  // A negative Limit must stop here, since the cast below would turn it into a huge size.
  if (Limit <= 0) return 0;
  const std::string_view taken = Text.substr(0, std::min(Text.size(), static_cast<std::size_t>(Limit)));
  const std::size_t found = FindLast(taken, SubText);
  // The occurrence ends within the first Limit bytes, so its position fits.
  return found == kNotFound ? 0 : static_cast<int32_t>(found + 1);
}

std::string ExtractBetweenBackward(std::string_view Text, std::string_view Anchor,
                                   std::string_view SecondAnchor, std::string_view StartMarker) {
  int32_t anchor = LastPos(Anchor, Text, std::numeric_limits<int32_t>::max());
  if (anchor == 0) return {};
  if (!SecondAnchor.empty()) {
    // As anchor is 1-based, anchor - 1 is the number of bytes before it: 5 leaves four bytes to
    // search, and 1 leaves none, which LastPos answers with 0.
    anchor = LastPos(SecondAnchor, Text, anchor - 1);
    if (anchor == 0) return {};
  }
  const int32_t start = LastPos(StartMarker, Text, anchor - 1);
  if (start == 0) return {};
  // For "<b>x</b>" between "<b>" and "</b>", start is 1 and anchor is 5, so begin is 3, end is 4
  // and the result is "x".
  const std::size_t begin = static_cast<std::size_t>(start) - 1 + StartMarker.size();
  const std::size_t end = static_cast<std::size_t>(anchor) - 1;
  return std::string(Text.substr(begin, end - begin));
}

std::string ReplaceAll(std::string_view Text, std::string_view From, std::string_view To) {
  std::string result;
  result.reserve(Text.size());
  std::size_t copied = 0;
  for (std::size_t hit = FindForward(Text, From, 0); hit != kNotFound;
       hit = FindForward(Text, From, copied)) {
    result.append(Text.substr(copied, hit - copied)).append(To);
    // Resuming behind the whole match prevents overlaps: "aaa" with "aa" replaced by "b" gives
    // "ba".
    copied = hit + From.size();
  }
  result.append(Text.substr(copied));
  return result;
}

// Forward searches go through the C library's memmem (a shift-table search for
// short needles); backward searches use memrchr for one byte and a
// Boyer-Moore-Horspool search over the reversed text for longer needles.
#include "text/byte_search.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string.h>

namespace {

// Below this many bytes a plain backward loop beats building a shift table.
constexpr std::size_t kShortHaystack = 64;

std::size_t FindLastNaive(std::string_view haystack, std::string_view needle) {
  for (std::size_t p = haystack.size() - needle.size() + 1; p-- > 0;) {
    if (std::memcmp(haystack.data() + p, needle.data(), needle.size()) == 0) return p;
  }
  return std::string_view::npos;
}

std::size_t FindLastHorspool(std::string_view haystack, std::string_view needle) {
  using Reverse = std::reverse_iterator<const char*>;
  const Reverse needleBegin(needle.data() + needle.size()), needleEnd(needle.data());
  const Reverse textBegin(haystack.data() + haystack.size()), textEnd(haystack.data());
  const std::boyer_moore_horspool_searcher searcher(needleBegin, needleEnd);
  const auto [matchBegin, matchEnd] = searcher(textBegin, textEnd);
  if (matchBegin == textEnd) return std::string_view::npos;
  // In reversed order the match ends just past the occurrence's first byte.
  return static_cast<std::size_t>(matchEnd.base() - haystack.data());
}

}  // namespace

std::size_t FindForward(std::string_view haystack, std::string_view needle, std::size_t from) {
  // Also keeps a null haystack (an empty view) away from memmem.
  if (needle.empty() || from > haystack.size() || haystack.size() - from < needle.size()) {
    return std::string_view::npos;
  }
  const void* hit = ::memmem(haystack.data() + from, haystack.size() - from, needle.data(),
                             needle.size());
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
}

std::size_t FindLast(std::string_view haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return std::string_view::npos;
  if (needle.size() == 1) {
    const void* hit = ::memrchr(haystack.data(), needle.front(), haystack.size());
    if (hit == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
  }
  if (haystack.size() < kShortHaystack) return FindLastNaive(haystack, needle);
  return FindLastHorspool(haystack, needle);
}

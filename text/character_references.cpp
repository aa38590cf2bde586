// Character reference decoding; see text/character_references.h. The names come from
// libxml2's HTML 4 table (htmlEntityLookup), which is read-only and safe from any thread.
#include "text/character_references.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace {

struct PlainResult {
  std::string_view name;
  std::string_view text;
};

// Names whose cells have always shown a plain character: kept so.
constexpr std::array<PlainResult, 10> kPlainResults{{
    {"nbsp", " "},
    {"bull", "-"},
    {"times", "x"},
    {"quot", "\""},
    {"mdash", "-"},
    {"ndash", "-"},
    {"laquo", "\""},
    {"raquo", "\""},
    {"lt", "<"},
    {"gt", ">"},
}};

// Numbers saturate here: anything above U+10FFFF gives U+FFFD all the same.
constexpr std::uint32_t kBeyondUnicode = 0x110000;

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The value of c as a digit in base 10 or 16, or -1.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `rest` begins with "&#". Appends the character and returns the reference's length,
// or returns 0 when it is none.
std::size_t DecodeNumeric(std::string_view rest, std::string& out) {
  std::size_t end = 2;
  int base = 10;
  if (end < rest.size() && (rest[end] == 'x' || rest[end] == 'X')) {
    base = 16;
    ++end;
  }
  const std::size_t digitsBegin = end;
  std::uint32_t value = 0;
  while (end < rest.size()) {
    const int digit = DigitValue(rest[end], base);
    if (digit < 0) break;
    value = std::min(value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit),
                     kBeyondUnicode);
    ++end;
  }
  if (end == digitsBegin || end == rest.size() || rest[end] != ';') return 0;
  AppendUtf8(out, value == 0 ? U'\uFFFD' : static_cast<char32_t>(value));
  return end + 1;
}

// `rest` begins with "&" and something other than "#": the same for a name.
std::size_t DecodeNamed(std::string_view rest, std::string& out) {
  std::size_t end = 1;
  while (end < rest.size() && IsAsciiLetterOrDigit(rest[end])) ++end;
  if (end == 1 || end == rest.size() || rest[end] != ';') return 0;
  const std::string name(rest.substr(1, end - 1));
  const auto plain = std::find_if(kPlainResults.begin(), kPlainResults.end(),
                                  [&](const PlainResult& row) { return row.name == name; });
  if (plain != kPlainResults.end()) {
    out.append(plain->text);
  } else if (const htmlEntityDesc* entity =
                 htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()))) {
    AppendUtf8(out, static_cast<char32_t>(entity->value));
  } else {
    return 0;
  }
  return end + 1;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t read = 0;
  while (read < text.size()) {
    const void* amp = std::memchr(text.data() + read, '&', text.size() - read);
    const std::size_t next =
        amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - text.data()) : text.size();
    decoded.append(text.substr(read, next - read));
    if (next == text.size()) break;
    const std::string_view rest = text.substr(next);
    const std::size_t length = rest.starts_with("&#") ? DecodeNumeric(rest, decoded)
                                                      : DecodeNamed(rest, decoded);
    if (length == 0) decoded.push_back('&');
    read = next + std::max<std::size_t>(length, 1);
  }
  return decoded;
}

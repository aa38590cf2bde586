// Slow, literal readings of the text helpers' algorithms, for tests and fuzz
// targets to compare the fast helpers against. Each follows the written steps
// position by position and shares no code with text/ (the names of character
// references come from the same libxml2 table, the data both readings use).
#pragma once

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace naive {

// The first occurrence of m at or after 1-based position k, or 0.
inline int64_t FindFrom(std::string_view text, std::string_view m, int64_t k) {
  if (m.empty() || text.empty() || k < 1) return 0;
  for (int64_t p = k; p + static_cast<int64_t>(m.size()) - 1 <= static_cast<int64_t>(text.size());
       ++p) {
    bool equal = true;
    for (std::size_t i = 0; i < m.size() && equal; ++i) equal = text[static_cast<std::size_t>(p - 1) + i] == m[i];
    if (equal) return p;
  }
  return 0;
}

inline std::string ExtractBetween(std::string_view text, std::string_view start,
                                  std::string_view second, std::string_view end) {
  int64_t p = 1;
  std::string_view current;
  if (!start.empty()) {
    p = FindFrom(text, start, 1);
    if (p == 0) return "";
    current = start;
  }
  if (!second.empty()) {
    p = FindFrom(text, second, p + static_cast<int64_t>(current.size()));
    if (p == 0) return "";
    current = second;
  }
  const int64_t b = p + static_cast<int64_t>(current.size());
  int64_t e = static_cast<int64_t>(text.size()) + 1;
  if (!end.empty()) {
    e = FindFrom(text, end, b);
    if (e == 0) return "";
  }
  return std::string(
      text.substr(static_cast<std::size_t>(b - 1), static_cast<std::size_t>(e - b)));
}

// Forward overlapping scan of the first limit characters, keeping the last hit.
inline int32_t LastPos(std::string_view sub, std::string_view text, int32_t limit) {
  if (limit <= 0) return 0;
  std::string_view taken = text.substr(0, std::min(text.size(), static_cast<std::size_t>(limit)));
  int32_t last = 0;
  for (int64_t p = FindFrom(taken, sub, 1); p != 0; p = FindFrom(taken, sub, p + 1)) {
    last = static_cast<int32_t>(p);
  }
  return last;
}

inline std::string ExtractBetweenBackward(std::string_view text, std::string_view anchor,
                                          std::string_view second, std::string_view start) {
  int32_t a = LastPos(anchor, text, 2147483647);
  if (a == 0) return "";
  if (!second.empty()) {
    a = LastPos(second, text, a - 1);
    if (a == 0) return "";
  }
  const int32_t s = LastPos(start, text, a - 1);
  if (s == 0) return "";
  const int64_t length = int64_t{a} - s - static_cast<int64_t>(start.size());
  return std::string(text.substr(static_cast<std::size_t>(s - 1) + start.size(),
                                 static_cast<std::size_t>(length)));
}

inline std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, from.size()) == from) {
      result += to;
      i += from.size();
    } else {
      result += text[i++];
    }
  }
  return result;
}

// UTF-8 of a code point, read from the table of sequence lengths by range.
inline std::string EncodeUtf8(uint32_t value) {
  std::string out;
  if (value <= 0x7F) {
    out += static_cast<char>(value);
  } else if (value <= 0x7FF) {
    out += static_cast<char>(0xC0 + value / 64);
    out += static_cast<char>(0x80 + value % 64);
  } else if (value <= 0xFFFF) {
    out += static_cast<char>(0xE0 + value / 4096);
    out += static_cast<char>(0x80 + value / 64 % 64);
    out += static_cast<char>(0x80 + value % 64);
  } else {
    out += static_cast<char>(0xF0 + value / 262144);
    out += static_cast<char>(0x80 + value / 4096 % 64);
    out += static_cast<char>(0x80 + value / 64 % 64);
    out += static_cast<char>(0x80 + value % 64);
  }
  return out;
}

// What "&#" + body + ";" gives, body being "digits" or "x"/"X" and hex digits, or
// nothing when body is not of that form. The number is read as text: leading zeros
// dropped, a number with more digits than U+10FFFF has is beyond Unicode.
inline std::optional<std::string> NumericReference(std::string_view body) {
  const bool hex = !body.empty() && (body[0] == 'x' || body[0] == 'X');
  std::string_view digits = hex ? body.substr(1) : body;
  const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string_view::npos) return {};
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  const std::size_t lastCodePointDigits = hex ? 6 : 7;  // 10FFFF, 1114111
  uint32_t value = 0x110000;
  if (digits.size() <= lastCodePointDigits) {
    value = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, hex ? 16 : 10));
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return "\xEF\xBF\xBD";
  return EncodeUtf8(value);
}

// What "&" + body + ";" gives, or nothing when it names nothing.
inline std::optional<std::string> Reference(std::string_view body) {
  static const std::pair<std::string_view, std::string_view> kRows[] = {
      {"nbsp", " "},   {"bull", "-"},   {"times", "x"}, {"quot", "\""}, {"mdash", "-"},
      {"ndash", "-"},  {"laquo", "\""}, {"raquo", "\""}, {"lt", "<"},    {"gt", ">"},
  };
  for (const auto& [name, text] : kRows) {
    if (body == name) return std::string(text);
  }
  if (body.starts_with("#")) return NumericReference(body.substr(1));
  if (body.empty() || body.find('\0') != std::string_view::npos) return {};
  const std::string name(body);
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
  if (entity == nullptr) return {};
  return EncodeUtf8(entity->value);
}

// At every "&", left to right: the candidate is the text up to the first ";" after
// it; when that names a character it is replaced and reading goes on after the ";",
// otherwise the "&" is kept and reading goes on after it.
inline std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semicolon != std::string_view::npos) {
      if (const auto decoded = Reference(text.substr(i + 1, semicolon - i - 1))) {
        out += *decoded;
        i = semicolon + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The three replacements in their order, then the strip loop that searches again
// from the start of the text after every deletion, then the references.
inline std::string HtmlToText(std::string_view fragment) {
  static const std::pair<std::string_view, std::string_view> kRows[] = {
      {"<br>", " "}, {"\r", ""}, {"\n", ""},
  };
  std::string text(fragment);
  for (const auto& [from, to] : kRows) text = ReplaceAll(text, from, to);
  for (std::size_t p = text.find('<'); p != std::string::npos; p = text.find('<')) {
    const std::size_t q = text.find('>', p);
    text.erase(p, q == std::string::npos ? std::string::npos : q - p + 1);
  }
  return DecodeCharacterReferences(text);
}

// UTF-8 repair read from code point ranges: a prefix of a sequence can still be
// completed when the range of values its completions reach meets the values the
// sequence length may encode (no overlong form, no surrogate, at most U+10FFFF).
inline int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

inline bool PrefixCanComplete(std::string_view prefix, int length) {
  static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  static const uint32_t kMaximum[] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
  static const uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t value = static_cast<unsigned char>(prefix[0]) & kLeadMask[length];
  for (std::size_t i = 1; i < prefix.size(); ++i) {
    const auto byte = static_cast<unsigned char>(prefix[i]);
    if ((byte & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte & 0x3F);
  }
  const int missing = length - static_cast<int>(prefix.size());
  const uint32_t low = value << (6 * missing);
  const uint32_t high = low | ((1u << (6 * missing)) - 1);
  auto meets = [&](uint32_t from, uint32_t to) {
    return std::max(low, from) <= std::min(high, to);
  };
  return meets(kMinimum[length], std::min<uint32_t>(0xD7FF, kMaximum[length])) ||
         meets(std::max<uint32_t>(0xE000, kMinimum[length]), kMaximum[length]);
}

inline std::string ReplaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int length = SequenceLength(static_cast<unsigned char>(bytes[i]));
    std::size_t good = 0;  // longest prefix that can still be completed
    const std::size_t whole = length > 0 ? static_cast<std::size_t>(length) : 0;
    for (std::size_t k = 1; k <= whole && i + k <= bytes.size(); ++k) {
      if (PrefixCanComplete(bytes.substr(i, k), length)) good = k;
      else break;
    }
    if (length > 0 && good == static_cast<std::size_t>(length)) {
      out += bytes.substr(i, good);
      i += good;
    } else {
      out += "\xEF\xBF\xBD";
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

}  // namespace naive

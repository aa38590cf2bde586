// UTF-8 decoding by the Unicode standard's table of well-formed byte sequences:
// the lead byte fixes the sequence length and the range of the second byte; every
// later byte is a continuation byte 80..BF.
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// Walks UTF-8 in steps: RuleFor classifies the lead byte, NextUtf8Step measures the sequence or
// ill-formed part it begins, and checking, repair and cutting advance by that length. A step
// covers at least one byte, so those loops end. AppendUtf8 works the other way, from number to
// bytes.
struct LeadRule {
  uint8_t length;      // 0: the byte cannot begin a sequence
  uint8_t secondLow;   // allowed range of the second byte
  uint8_t secondHigh;
};

// The narrowed second-byte ranges keep out overlong forms (E0, F0), surrogates (ED) and values
// above U+10FFFF (F4). The order of the tests matters: E0 and ED must be caught before the wider
// test below F0.
constexpr LeadRule RuleFor(uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead < 0xC2) return {0, 0, 0};
  if (lead < 0xE0) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead < 0xF0) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead < 0xF4) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

uint8_t ByteAt(std::string_view bytes, std::size_t index) {
  return static_cast<uint8_t>(bytes[index]);
}

// Length of the leading run of ASCII bytes, eight at a time where it can.
std::size_t AsciiRun(std::string_view bytes) {
  std::size_t index = 0;
  for (; index + 8 <= bytes.size(); index += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + index, sizeof word);
    // The mask holds the top bit of each byte, so byte order does not matter; the loop below then
    // finds the exact end of the run.
    if (word & 0x8080808080808080ULL) break;
  }
  while (index < bytes.size() && ByteAt(bytes, index) < 0x80) ++index;
  return index;
}

}  // namespace

Utf8Step NextUtf8Step(std::string_view bytes) {
  const LeadRule rule = RuleFor(ByteAt(bytes, 0));
  if (rule.length == 0) return {1, false};
  if (rule.length == 1) return {1, true};
  std::size_t taken = 1;
  // A byte that does not fit is left for the next step: E2 82 41 gives an invalid step of length
  // 2, and ED A0 one of length 1.
  if (taken < bytes.size() && InRange(ByteAt(bytes, taken), rule.secondLow, rule.secondHigh)) {
    ++taken;
    while (taken < rule.length && taken < bytes.size() &&
           InRange(ByteAt(bytes, taken), 0x80, 0xBF)) {
      ++taken;
    }
  }
  return {taken, taken == rule.length};
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(AsciiRun(bytes));
    if (bytes.empty()) break;
    const Utf8Step step = NextUtf8Step(bytes);
    if (!step.valid) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string repaired;
  repaired.reserve(bytes.size() + 16);
  while (!bytes.empty()) {
    const Utf8Step step = NextUtf8Step(bytes);
    if (step.valid) {
      repaired.append(bytes.substr(0, step.length));
    } else {
      repaired.append(kReplacementCharacter);
    }
    bytes.remove_prefix(step.length);
  }
  return repaired;
}

void AppendUtf8(std::string& out, char32_t scalar) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (scalar < 0x80) {
    out += byte(scalar);
  } else if (scalar < 0x800) {
    out += byte(0xC0 | (scalar >> 6));
    out += byte(0x80 | (scalar & 0x3F));
  } else if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) {
    // Surrogates also lie below 0x10000, so this branch must come before the three-byte one.
    out.append(kReplacementCharacter);
  } else if (scalar < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits are 2, the middle six 02 and the low six 2C.
    out += byte(0xE0 | (scalar >> 12));
    out += byte(0x80 | ((scalar >> 6) & 0x3F));
    out += byte(0x80 | (scalar & 0x3F));
  } else {
    out += byte(0xF0 | (scalar >> 18));
    out += byte(0x80 | ((scalar >> 12) & 0x3F));
    out += byte(0x80 | ((scalar >> 6) & 0x3F));
    out += byte(0x80 | (scalar & 0x3F));
  }
}

std::string CutToCharacters(std::string_view utf8, std::size_t maxCharacters) {
  std::size_t end = 0;
  for (std::size_t count = 0; count < maxCharacters && end < utf8.size(); ++count) {
    // The loop condition keeps the rest non-empty, as NextUtf8Step requires.
    end += NextUtf8Step(utf8.substr(end)).length;
  }
  return std::string(utf8.substr(0, end));
}

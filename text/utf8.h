// UTF-8 checks and repair for text received from outside (page bodies, files).
//
// Contract: pure functions, callable from any thread; nothing throws beyond
// std::bad_alloc. "Well-formed" follows the Unicode standard's table of
// well-formed byte sequences: no overlong forms, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, the replacement character, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view bytes);

// The bytes with every ill-formed part replaced by U+FFFD, one replacement per
// maximal subpart (the longest start of a well-formed sequence, or else one
// byte), the practice the Unicode standard recommends. Well-formed input comes
// back unchanged.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// Appends the UTF-8 form of `scalar`; a value that is no Unicode scalar value (a
// surrogate, or above U+10FFFF) appends U+FFFD instead.
void AppendUtf8(std::string& out, char32_t scalar);

// The first maxCharacters characters of utf8, never splitting one. An ill-formed
// part counts as one character per maximal subpart, as ReplaceInvalidUtf8 would
// replace it.
std::string CutToCharacters(std::string_view utf8, std::size_t maxCharacters);

// The length in bytes of what begins at the start of bytes (which must not be
// empty): a well-formed sequence (valid = true) or a maximal ill-formed subpart
// (valid = false).
struct Utf8Step {
  std::size_t length;
  bool valid;
};
Utf8Step NextUtf8Step(std::string_view bytes);

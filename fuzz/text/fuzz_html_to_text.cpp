// HtmlToText against the literal reading: the three ReplaceAll rows, the strip loop
// and the reference decoding position by position; and the decoding alone against its
// literal reading. Input: the fragment.
#include <cstdlib>
#include <string_view>

#include "tests/text/naive_reference.h"
#include "text/character_references.h"
#include "text/html_to_text.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view fragment(reinterpret_cast<const char*>(data), size);
  const std::string text = HtmlToText(fragment);
  if (text != naive::HtmlToText(fragment)) std::abort();
  const std::string decoded = DecodeCharacterReferences(fragment);
  if (decoded != naive::DecodeCharacterReferences(fragment)) std::abort();
  // Decoding writes only well-formed UTF-8, so well-formed input stays well-formed.
  if (IsValidUtf8(fragment) && !(IsValidUtf8(text) && IsValidUtf8(decoded))) std::abort();
  return 0;
}

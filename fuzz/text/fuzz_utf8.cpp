// UTF-8 repair against the code point range reading, plus the contracts:
// repaired text is well-formed, well-formed text is unchanged, and a cut keeps
// whole characters. Input: one byte of character count, then the bytes.
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/text/naive_reference.h"
#include "text/utf8.h"

namespace {

std::size_t CountCharacters(std::string_view wellFormed) {
  std::size_t count = 0;
  for (char c : wellFormed) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t maxCharacters = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string repaired = ReplaceInvalidUtf8(bytes);
  const std::string expected = naive::ReplaceInvalidUtf8(bytes);
  Check(repaired == expected);
  Check(IsValidUtf8(repaired));
  Check(IsValidUtf8(bytes) == (expected == bytes));

  const std::string cut = CutToCharacters(bytes, maxCharacters);
  Check(bytes.starts_with(cut));
  const std::string cutRepaired = naive::ReplaceInvalidUtf8(cut);
  Check(std::string_view(expected).starts_with(cutRepaired));
  Check(CountCharacters(cutRepaired) == std::min(maxCharacters, CountCharacters(expected)));
  return 0;
}

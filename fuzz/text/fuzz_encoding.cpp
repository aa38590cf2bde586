// Code page conversion contracts: any bytes become well-formed UTF-8; a
// Windows-1251 round trip gives the bytes back, the one undefined byte (0x98)
// as "?"; UTF-8 through UTF-16 and back comes out repaired.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string fromCp1251 = ConvertToUtf8(bytes, "WINDOWS-1251");
  Check(IsValidUtf8(fromCp1251));
  std::string expected(bytes);
  std::replace(expected.begin(), expected.end(), '\x98', '?');
  Check(ConvertFromUtf8(fromCp1251, "WINDOWS-1251") == expected);

  for (const char* charset : {"UTF-16LE", "UTF-16BE"}) {
    Check(IsValidUtf8(ConvertToUtf8(bytes, charset)));
    const std::string utf16 = ConvertFromUtf8(bytes, charset);
    Check(ConvertToUtf8(utf16, charset) == ReplaceInvalidUtf8(bytes));
  }
  return 0;
}

// Any bytes as categories.txt: no crash, and every label and URL is valid UTF-8 with no
// line end or NUL in it, and no label holds "=".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/category_file.h"
#include "text/utf8.h"

namespace {

bool IsCleanText(std::string_view text) {
  return IsValidUtf8(text) && text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : ParseCategoryFile(bytes)) {
    if (!IsCleanText(entry.label) || !IsCleanText(entry.listingUrl)) std::abort();
    if (entry.label.find('=') != entry.label.npos) std::abort();
  }
  return 0;
}

// The card parser on any page: the URL comes back unchanged, page fields are trimmed
// single lines, well-formed pages give well-formed values, and a page without any
// character reference gives page fields without markup and breadcrumb values without a
// double quote (only a decoded reference can bring those back).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scraper/card_parser.h"
#include "text/utf8.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const std::string url = "https://catalog.test/producers/x";
  const ProducerRecord record = ParseProducerCard(page, url);
  Check(record.cardUrl == url);

  const bool noReferences = page.find('&') == std::string_view::npos;
  const bool wellFormed = IsValidUtf8(page);
  const auto columns = record.Columns();
  for (std::size_t i = 0; i < 14; ++i) {
    const std::string& value = *columns[i];
    if (wellFormed) Check(IsValidUtf8(value));
    if (i < 5) {
      if (noReferences) Check(value.find('"') == std::string::npos);
      continue;
    }
    if (noReferences) Check(value.find_first_of("<\r\n") == std::string::npos);
    if (!value.empty()) {
      Check(static_cast<unsigned char>(value.front()) > 32);
      Check(static_cast<unsigned char>(value.back()) > 32);
    }
  }
  Check(ParseProducerCard(page, url) == record);
  return 0;
}

// The card parser on any page: the URL comes back unchanged, page fields are single
// trimmed lines without markup, breadcrumb values hold no double quote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scraper/card_parser.h"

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

  const auto columns = record.Columns();
  for (std::size_t i = 0; i < 5; ++i) Check(columns[i]->find('"') == std::string::npos);
  for (std::size_t i = 5; i < 14; ++i) {
    const std::string& value = *columns[i];
    Check(value.find_first_of("<\r\n") == std::string::npos);
    if (!value.empty()) {
      Check(static_cast<unsigned char>(value.front()) > 32);
      Check(static_cast<unsigned char>(value.back()) > 32);
    }
  }
  Check(ParseProducerCard(page, url) == record);
  return 0;
}

// HtmlToText against the fourteen ReplaceAll rows and the literal strip loop.
// Input: the fragment.
#include <cstdlib>
#include <string_view>

#include "tests/text/naive_reference.h"
#include "text/html_to_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view fragment(reinterpret_cast<const char*>(data), size);
  if (HtmlToText(fragment) != naive::HtmlToText(fragment)) std::abort();
  return 0;
}

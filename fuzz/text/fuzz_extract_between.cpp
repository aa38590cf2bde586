// ExtractBetween against the position-by-position reading. Input: the markers,
// then the text, separated by zero bytes.
#include <cstdlib>

#include "fuzz/text/fuzz_input.h"
#include "tests/text/naive_reference.h"
#include "text/marker_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto [start, second, end, text] = SplitFuzzInput<4>(data, size);
  if (ExtractBetween(text, start, second, end) != naive::ExtractBetween(text, start, second, end)) {
    std::abort();
  }
  return 0;
}

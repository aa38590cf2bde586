// ExtractBetweenBackward and LastPos against the forward overlapping scan.
// Input: two bytes of limit, then anchor, second anchor, start marker and text,
// separated by zero bytes.
#include <cstdlib>
#include <cstring>

#include "fuzz/text/fuzz_input.h"
#include "tests/text/naive_reference.h"
#include "text/marker_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  int16_t limit;
  std::memcpy(&limit, data, sizeof limit);
  const auto [anchor, second, start, text] = SplitFuzzInput<4>(data + 2, size - 2);
  if (ExtractBetweenBackward(text, anchor, second, start) !=
      naive::ExtractBetweenBackward(text, anchor, second, start)) {
    std::abort();
  }
  if (LastPos(anchor, text, limit) != naive::LastPos(anchor, text, limit)) std::abort();
  if (LastPos(start, text, 2147483647) != naive::LastPos(start, text, 2147483647)) std::abort();
  return 0;
}

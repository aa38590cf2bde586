// ReplaceAll against the character-by-character reading. Input: From, To and
// the text, separated by zero bytes.
#include <cstdlib>

#include "fuzz/text/fuzz_input.h"
#include "tests/text/naive_reference.h"
#include "text/marker_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto [from, to, text] = SplitFuzzInput<3>(data, size);
  if (ReplaceAll(text, from, to) != naive::ReplaceAll(text, from, to)) std::abort();
  return 0;
}

// OneLine on any bytes, read side by side with its input: a CR LF pair becomes one
// blank, every other C0 control character and DEL one blank each, and every other byte
// stays as it is. So no control character is left, and cleaning again changes nothing.
// Input: the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/log_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsControl(unsigned char byte) { return byte <= 0x1F || byte == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string line = OneLine(text);
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in, ++out) {
    Check(out < line.size());
    const auto byte = static_cast<unsigned char>(text[in]);
    if (byte == '\r' && text.substr(in, 2) == "\r\n") ++in;
    Check(line[out] == (IsControl(byte) ? ' ' : text[in]));
  }
  Check(out == line.size());
  for (const char c : line) Check(!IsControl(static_cast<unsigned char>(c)));
  Check(OneLine(line) == line);
  return 0;
}

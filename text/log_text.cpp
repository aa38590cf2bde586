// One-line log texts; see text/log_text.h.
#include "text/log_text.h"

namespace {

// Flattens text to one line, byte by byte, blanking control bytes.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Steps past the LF while c still holds the CR, giving one blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line.push_back(IsControl(c) ? ' ' : c);
  }
  return line;
}

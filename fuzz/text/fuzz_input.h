// Splits a fuzz input into string arguments: the parts between zero bytes,
// missing parts being empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t N>
std::array<std::string_view, N> SplitFuzzInput(const uint8_t* data, std::size_t size) {
  std::array<std::string_view, N> parts{};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t zero = i + 1 < N ? rest.find('\0') : std::string_view::npos;
    parts[i] = rest.substr(0, zero);
    if (zero == std::string_view::npos) break;
    rest.remove_prefix(zero + 1);
  }
  return parts;
}

// The system's millisecond tick counter, as the log file name uses it: milliseconds since
// boot (suspend included), wrapped to a signed 32-bit number, so that after about 24.8
// days of uptime it is negative. Any thread may call it.
#pragma once

#include <cstdint>

// Milliseconds since boot, wrapped to 32 bits.
std::int32_t TickCount();

// `milliseconds` wrapped to a signed 32-bit number (two's complement).
constexpr std::int32_t WrapTick(std::uint64_t milliseconds) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(milliseconds));
}

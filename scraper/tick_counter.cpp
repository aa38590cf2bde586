/*
 * Turns the boot clock into whole milliseconds (2 s and 5,999,999 ns give 2005), then wraps them.
 */
#include "scraper/tick_counter.h"

#include <ctime>

std::int32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return WrapTick(milliseconds);
}

// The run's clock: the wall time of its log lines and of what it reports to its journal,
// the tick count that names its log file, and the length of its waits (the fetch loop's
// sleep and the error pause). The program's constants by default; tests and benchmarks
// shorten or compress a run here, never through a user setting.
//
// Threads: the functions are called from any thread of the run and must be safe there.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "base/log_timestamp.h"
#include "scraper/tick_counter.h"

struct RunClock {
  std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
  std::function<std::int32_t()> tickCount = TickCount;
  std::chrono::milliseconds loopSleep{100};    // each sleep of the fetch loop
  std::chrono::milliseconds errorPause{30000};  // the resume timer after an error

  // The time stamp that begins a log line written now.
  std::string Stamp() const { return FormatLogTimestamp(std::chrono::system_clock::to_time_t(now())); }
};

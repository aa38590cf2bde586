// The progress line the command line draws on a terminal: the run's phase, the position of
// the maximum as the run reports them, the percentage, the time since the run started and
// the time its phase will still take at the pace it has kept so far:
//   "карточки: 120 из 480 (25%), прошло 0:02:10, осталось ~0:06:00"
// Before the phase has a maximum, or a first step, the percentage or the time left is
// not shown. Within a phase the figures never go back: a lower position or maximum than
// the phase has shown keeps the higher one.
//
// Threads: one thread at a time. Errors: none.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// "H:MM:SS"; negative durations count as 0.
std::string ClockText(std::chrono::seconds duration);

// The line for `phase` at `position` of `maximum`, `elapsed` since the run started and
// `inPhase` since the phase started.
std::string ProgressText(std::string_view phase, int position, int maximum,
                         std::chrono::milliseconds elapsed, std::chrono::milliseconds inPhase);

class ProgressLine {
 public:
  // `phase`: the one shown before the run reports any.
  explicit ProgressLine(std::string_view phase,
                        ProgressClock clock = std::chrono::steady_clock::now);

  // The run's phase and progress as last reported; a new phase starts its own pace.
  void Update(std::string_view phase, int position, int maximum);
  // The line now.
  std::string Text() const;

 private:
  ProgressClock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point phaseStarted_;
  std::string phase_;
  int position_ = 0;
  int maximum_ = 0;
};

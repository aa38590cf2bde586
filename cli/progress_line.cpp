#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

std::string ClockText(std::chrono::seconds duration) {
  const long long total = std::max<long long>(duration.count(), 0);
  char text[32];
  // Hours are neither padded nor wrapped into days: 3725 seconds give 1:02:05.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

std::string ProgressText(std::string_view phase, int position, int maximum,
                         std::chrono::milliseconds elapsed, std::chrono::milliseconds inPhase) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  std::string text =
      std::string(phase) + ": " + std::to_string(position) + " из " + std::to_string(maximum);
  if (maximum > 0) {
    // Widened before the multiplication, which could overflow an int; the division rounds down, so
    // 2 of 3 shows 66%.
    const long long percent = static_cast<long long>(position) * 100 / maximum;
    text += " (" + std::to_string(percent) + "%)";
  }
  text += ", прошло " + ClockText(duration_cast<seconds>(elapsed));
  // Position 0 would divide by zero, and a position past the maximum would give a negative time.
  if (maximum > 0 && position > 0 && position <= maximum) {
    // At 120 of 480 after 120 s in the phase, 120 * 360 / 120 leaves 360 s.
    const auto left = inPhase * (maximum - position) / position;
    text += ", осталось ~" + ClockText(duration_cast<seconds>(left));
  }
  return text;
}

ProgressLine::ProgressLine(std::string_view phase, ProgressClock clock)
    : clock_(std::move(clock)), started_(clock_()), phaseStarted_(started_), phase_(phase) {}

void ProgressLine::Update(std::string_view phase, int position, int maximum) {
  position = std::max(position, 0);
  maximum = std::max(maximum, 0);
  if (phase != phase_) {
    phase_ = phase;
    phaseStarted_ = clock_();
    position_ = position;
    maximum_ = maximum;
    return;
  }
  position_ = std::max(position_, position);
  maximum_ = std::max(maximum_, maximum);
}

std::string ProgressLine::Text() const {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto now = clock_();
  return ProgressText(phase_, position_, maximum_, duration_cast<milliseconds>(now - started_),
                      duration_cast<milliseconds>(now - phaseStarted_));
}

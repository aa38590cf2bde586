// The front end's timer that ends a run's error pause. The run arms it in its error pause,
// on the front end's thread, in the same step that logs the pause and suspends the run;
// when it ticks, the front end's run control resumes the run unless the run was resumed
// before (RunControl::ResumeTimerTimer).
//
// Threads: the front end's thread only.
#pragma once

#include <chrono>

class ResumeTimer {
 public:
  virtual ~ResumeTimer() = default;
  // Sets the interval and starts the timer (again, when it was running).
  virtual void Arm(std::chrono::milliseconds interval) = 0;
};

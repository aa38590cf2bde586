// A run as the window's run control sees it. All members may be called from the window
// thread while the run's thread goes on.
#pragma once

class RunHandle {
 public:
  // Destroying a handle whose run has been started waits for the run's thread to end.
  virtual ~RunHandle() = default;
  virtual void Resume() = 0;     // starts a created run; ends a pause
  virtual void Suspend() = 0;    // the run stops at its next pause point
  virtual void Terminate() = 0;  // sets the stop request
  virtual bool Suspended() const = 0;  // from Suspend (also the error pause) to the next Resume
  virtual bool Finished() const = 0;   // true once the run's thread body has returned
  // The program is quitting: the run and its workers end at once, write nothing more
  // (no log file either) and make no further request, so that destroying the handle
  // afterwards waits about 2 s at most. Pending hand-offs must be released too.
  virtual void Abandon() = 0;
};

// A run as the window's run control sees it. All members may be called from the window
// thread while the run's thread goes on.
#pragma once

class RunHandle {
 public:
  virtual ~RunHandle() = default;
  virtual void Resume() = 0;     // starts a created run; ends a pause
  virtual void Suspend() = 0;    // the run stops at its next pause point
  virtual void Terminate() = 0;  // sets the stop request
  virtual bool Suspended() const = 0;  // from Suspend (also the error pause) to the next Resume
  virtual bool Finished() const = 0;   // true once the run's thread body has returned
};

// A run as a front end's run control sees it. All members may be called from the front
// end's thread while the run's thread goes on.
#pragma once

#include <memory>

#include "scraper/run_log.h"

class RunHandle {
 public:
  virtual ~RunHandle() = default;
  virtual void Resume() = 0;     // starts a created run; ends a pause
  virtual void Suspend() = 0;    // the run stops at its next pause point
  virtual void Terminate() = 0;  // sets the stop request
  virtual bool Suspended() const = 0;  // from Suspend (also the error pause) to the next Resume
  virtual bool Finished() const = 0;   // true once the run's thread has done its work
  // The program is quitting: the run and its workers end at once, write nothing more
  // (no log file either) and make no further request, within about 2 s.
  virtual void Abandon() = 0;
  // The run's log, where the run control writes its lines too.
  virtual const std::shared_ptr<RunLog>& Log() const = 0;
};

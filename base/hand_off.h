// The synchronous hand-off of a callback to the window thread (the front end's thread): a
// run's one step there (its error pause) runs through it, and the calling thread waits
// until it has run.
#pragma once

#include <functional>
#include <stop_token>

class WindowHandOff {
 public:
  virtual ~WindowHandOff() = default;

  // Runs `callback` on the window thread and returns once it has run. Called on the
  // window thread itself, it runs the callback at once. An exception raised by the
  // callback is raised again here, in the caller.
  //
  // Returns false without running the callback when `abandon` is requested (or the
  // hand-off has been released, see HandOffQueue::ReleaseAll) before the window thread
  // has taken the callback; once taken, the callback runs to its end and the call waits
  // for it. Safe to call from any thread.
  virtual bool InvokeAndWait(const std::function<void()>& callback,
                             std::stop_token abandon = {}) = 0;
};

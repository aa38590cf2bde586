// The owner of threads whose users may let go of them before they end: a thread started
// here runs its body to the end, and the reaper joins it. So the last user of an object
// whose thread is still finishing (a run reaping its fetch workers) can drop it without
// waiting; the body keeps what it needs alive itself.
//
// Threads: Start may be called from any thread. Ownership: the reaper owns every thread it
// started. Threads whose bodies have returned are joined at the next Start; the
// destructor waits for all the others, so whoever destroys the reaper must first have made
// their bodies end (for runs: abandoned them). Errors: Start throws std::system_error when
// no thread can be made; the body then never runs.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "base/thread_safety.h"

class ThreadReaper {
 public:
  ThreadReaper() = default;
  ~ThreadReaper();

  ThreadReaper(const ThreadReaper&) = delete;
  ThreadReaper& operator=(const ThreadReaper&) = delete;

  // Runs `body` on a new thread owned by the reaper. `body` must not throw.
  void Start(std::function<void()> body) EXCLUDES(mutex_);

  // Waits until every thread started so far has ended.
  void JoinAll() EXCLUDES(mutex_);

 private:
  struct Owned;
  std::list<std::shared_ptr<Owned>> TakeEnded(bool all) EXCLUDES(mutex_);

  Mutex mutex_;
  std::list<std::shared_ptr<Owned>> threads_ GUARDED_BY(mutex_);
};

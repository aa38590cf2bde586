/*
 * Sleeps on a condition variable local to the call, which a stop callback on either token wakes.
 */
#include "base/interruptible_wait.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Waker {
  std::mutex mutex;
  std::condition_variable woken;
  bool stopped = false;

  void Wake() {
    {
      std::lock_guard lock(mutex);
      stopped = true;
    }
    woken.notify_all();
  }
};

}  // namespace

bool WaitUnlessStopped(std::chrono::milliseconds duration, std::stop_token first,
                       std::stop_token second) {
  Waker waker;
  std::stop_callback onFirst(first, [&waker] { waker.Wake(); });
  std::stop_callback onSecond(second, [&waker] { waker.Wake(); });
  // Locked only after both registrations: a token already requested runs Wake inside the
  // constructor above, which would deadlock on a held mutex.
  std::unique_lock lock(waker.mutex);
  return !waker.woken.wait_for(lock, duration, [&waker] { return waker.stopped; });
}

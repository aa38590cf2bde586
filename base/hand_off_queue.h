// A WindowHandOff that queues callbacks for one thread, the window thread, which runs
// them when it is told to. The window (Qt) and the tests (a plain thread) both use it:
// they differ only in how the window thread is woken.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "base/hand_off.h"
#include "base/thread_safety.h"

class HandOffQueue : public WindowHandOff {
 public:
  // The constructing thread is the window thread. `wake` is called from the calling
  // thread after a callback has been queued; it must make the window thread call
  // RunPending() soon (for Qt, a queued call into the window's event loop). When `wake`
  // throws, InvokeAndWait takes its call back out of the queue, so that it never runs,
  // and raises the exception in its caller; a call the window thread has taken already
  // (woken by another caller) is waited for as usual instead.
  explicit HandOffQueue(std::function<void()> wake);
  ~HandOffQueue() override;

  bool InvokeAndWait(const std::function<void()>& callback, std::stop_token abandon = {}) override
      EXCLUDES(mutex_);

  // Window thread: runs every callback queued so far, in the order queued.
  void RunPending() EXCLUDES(mutex_);

  // Window thread: abandons every pending call and every later one, so that no thread
  // waits for the window any more (used when the program quits). Irreversible.
  void ReleaseAll() EXCLUDES(mutex_);

  bool OnWindowThread() const { return std::this_thread::get_id() == windowThread_; }

 private:
  struct Call;  // its state is guarded by mutex_ too
  // Takes a call that the window thread has not taken out of the queue; false when taken.
  bool Withdraw(Call& call) EXCLUDES(mutex_);
  // Waits until `call` is done, or abandoned before the window thread took it.
  bool Await(Call& call, const std::stop_token& abandon) EXCLUDES(mutex_);

  std::function<void()> wake_;
  std::thread::id windowThread_;
  Mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::shared_ptr<Call>> pending_ GUARDED_BY(mutex_);
  bool released_ GUARDED_BY(mutex_) = false;
};

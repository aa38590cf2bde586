#include "base/hand_off_queue.h"

#include <exception>
#include <utility>

struct HandOffQueue::Call {
  const std::function<void()>* callback = nullptr;
  bool taken = false;
  bool done = false;
  bool abandoned = false;
  std::exception_ptr error;
};

HandOffQueue::HandOffQueue(std::function<void()> wake)
    : wake_(std::move(wake)), windowThread_(std::this_thread::get_id()) {}

HandOffQueue::~HandOffQueue() { ReleaseAll(); }

bool HandOffQueue::InvokeAndWait(const std::function<void()>& callback, std::stop_token abandon) {
  if (OnWindowThread()) {
    callback();
    return true;
  }
  auto call = std::make_shared<Call>();
  call->callback = &callback;
  {
    MutexLock lock(mutex_);
    if (released_ || abandon.stop_requested()) return false;
    pending_.push_back(call);
  }
  try {
    wake_();
  } catch (...) {
    if (Withdraw(*call)) throw;  // never run: the caller learns why
    // Already taken, the window thread having been woken by another call: wait for it.
  }
  if (!Await(*call, abandon)) return false;
  // The error goes with the caller alone: the window thread keeps no reference to it, so
  // the caller's thread is the one that destroys it.
  const std::exception_ptr error = std::exchange(call->error, nullptr);
  if (error) std::rethrow_exception(error);
  return true;
}

bool HandOffQueue::Await(Call& call, const std::stop_token& abandon) {
  // Declared before the lock, so that it is destroyed after the lock is released.
  std::stop_callback onAbandon(abandon, [this] {
    MutexLock inner(mutex_);
    changed_.notify_all();
  });
  MutexLock lock(mutex_);
  while (!call.done && !((released_ || abandon.stop_requested()) && !call.taken)) {
    changed_.wait(mutex_);
  }
  if (call.done) return true;
  call.abandoned = true;  // RunPending skips it; the callback reference dies with us
  return false;
}

bool HandOffQueue::Withdraw(Call& call) {
  MutexLock lock(mutex_);
  if (call.taken) return false;
  call.abandoned = true;  // RunPending skips it, should it still be queued
  std::erase_if(pending_,
                [&](const std::shared_ptr<Call>& queued) { return queued.get() == &call; });
  return true;
}

void HandOffQueue::RunPending() {
  for (;;) {
    std::shared_ptr<Call> call;
    {
      MutexLock lock(mutex_);
      while (!pending_.empty() && pending_.front()->abandoned) pending_.pop_front();
      if (pending_.empty()) return;
      call = std::move(pending_.front());
      pending_.pop_front();
      call->taken = true;
    }
    try {
      (*call->callback)();
    } catch (...) {
      call->error = std::current_exception();
    }
    MutexLock lock(mutex_);
    call->done = true;
    changed_.notify_all();
  }
}

void HandOffQueue::ReleaseAll() {
  MutexLock lock(mutex_);
  released_ = true;
  pending_.clear();
  changed_.notify_all();
}

#include "base/thread_reaper.h"

#include <atomic>
#include <utility>

struct ThreadReaper::Owned {
  std::thread thread;
  std::atomic<bool> ended{false};
};

ThreadReaper::~ThreadReaper() { JoinAll(); }

void ThreadReaper::Start(std::function<void()> body) {
  for (const std::shared_ptr<Owned>& ended : TakeEnded(false)) ended->thread.join();
  auto owned = std::make_shared<Owned>();
  // The thread marks itself ended through its own share of the entry, so the entry is
  // still there when the body returns, whoever holds the list by then.
  owned->thread = std::thread([entry = owned.get(), body = std::move(body)] {
    body();
    entry->ended.store(true, std::memory_order_release);
  });
  MutexLock lock(mutex_);
  threads_.push_back(std::move(owned));
}

void ThreadReaper::JoinAll() {
  for (const std::shared_ptr<Owned>& owned : TakeEnded(true)) owned->thread.join();
}

std::list<std::shared_ptr<ThreadReaper::Owned>> ThreadReaper::TakeEnded(bool all) {
  std::list<std::shared_ptr<Owned>> taken;
  MutexLock lock(mutex_);
  for (auto it = threads_.begin(); it != threads_.end();) {
    const auto next = std::next(it);
    if (all || (*it)->ended.load(std::memory_order_acquire)) taken.splice(taken.end(), threads_, it);
    it = next;
  }
  return taken;
}

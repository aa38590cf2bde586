/*
 * Runs a hand-off queue on a thread of its own and records log lines with the thread that added
 * them. The queue's wake callback sets a flag under the mutex; Loop() sleeps until that flag or
 * the stop flag is set.
 */
#include "tests/support/test_window_thread.h"

#include "base/log_timestamp.h"
#include "text/log_text.h"

#include <future>

TestWindowThread::TestWindowThread() {
  std::promise<HandOffQueue*> ready;
  auto queue = ready.get_future();
  thread_ = std::thread([this, &ready] {
    HandOffQueue own([this] { Wake(); });
    ready.set_value(&own);
    Loop(own);
    own.ReleaseAll();
  });
  // Blocks until the thread has built its queue, so HandOff() has one as soon as construction
  // ends.
  queue_ = queue.get();
}

TestWindowThread::~TestWindowThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  woken_.notify_all();
  thread_.join();
}

void TestWindowThread::Wake() {
  {
    std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_all();
}

void TestWindowThread::Loop(HandOffQueue& queue) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      woken_.wait(lock, [this] { return wakePending_ || stop_; });
      if (stop_) return;
      // Cleared before the callbacks run: a wake that comes during RunPending() sets it again and
      // causes another round.
      wakePending_ = false;
    }
    queue.RunPending();
  }
}

void RecordingLogMemo::Add(std::string_view text) {
  const std::string line = FormatLogTimestamp() + ": " + OneLine(text);
  {
    std::lock_guard lock(mutex_);
    // Both lists grow under one lock, so index i means the same line in each.
    lines_.push_back(line);
    threads_.push_back(std::this_thread::get_id());
  }
  added_.notify_all();
}

std::vector<std::string> RecordingLogMemo::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t RecordingLogMemo::Count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

bool RecordingLogMemo::WaitForLines(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return added_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
}

std::vector<std::thread::id> RecordingLogMemo::Threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

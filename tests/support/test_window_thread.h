// A stand-in for the window thread in tests: a plain thread that owns a HandOffQueue
// constructed on it and runs the queued callbacks whenever it is woken, until it is
// destroyed; and a LogMemo that records its lines (as the fetch workers see a run's log).
//
// Threads: HandOff() may be used from any thread. Destroying the window thread releases
// the queue (pending and later hand-offs return false) and joins the thread; every
// thread that uses the hand-off must have ended before, because the queue dies with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/hand_off_queue.h"
#include "base/log_memo.h"

class TestWindowThread {
 public:
  TestWindowThread();
  ~TestWindowThread();

  TestWindowThread(const TestWindowThread&) = delete;
  TestWindowThread& operator=(const TestWindowThread&) = delete;

  HandOffQueue& HandOff() { return *queue_; }
  // Runs `work` on the window thread and waits for it (test set-up and checks).
  void Run(const std::function<void()>& work) { queue_->InvokeAndWait(work); }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop(HandOffQueue& queue);
  void Wake();

  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;
  bool stop_ = false;
  HandOffQueue* queue_ = nullptr;  // lives on the thread's stack
  std::thread thread_;
};

// Records every line added, stamped as a run's log stamps them, on any thread; the lines
// can be read from any thread.
class RecordingLogMemo : public LogMemo {
 public:
  void Add(std::string_view text) override;
  std::vector<std::string> Lines() const;
  std::size_t Count() const;
  // Waits until at least `count` lines are there or `timeout` has passed; true if there.
  bool WaitForLines(std::size_t count, std::chrono::milliseconds timeout) const;
  // The thread each line was appended on, in line order.
  std::vector<std::thread::id> Threads() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<std::string> lines_;
  std::vector<std::thread::id> threads_;
};

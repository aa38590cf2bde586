// The window hand-off queue: callbacks run on the window thread, the caller waits,
// errors come back, and abandoned or released calls never run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/hand_off_queue.h"

namespace {

using namespace std::chrono_literals;

// The test thread is the window thread; it runs the queue while `pump` says so.
class WindowThreadHere {
 public:
  WindowThreadHere()
      : queue_([this] {
          if (failingWakes_ > 0) {
            --failingWakes_;
            throw std::runtime_error("the window cannot be woken");
          }
          std::lock_guard lock(mutex_);
          woken_ = true;
          ++wakes_;
          wake_.notify_all();
        }) {}

  HandOffQueue& queue() { return queue_; }

  // The next `count` wakes throw.
  void FailWakes(int count) { failingWakes_ = count; }

  // Waits until the queue has woken the window thread `count` times: so many calls are
  // queued. False after 5 s.
  bool WaitForWakes(int count) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, 5s, [&] { return wakes_ >= count; });
  }

  // Runs queued callbacks until `done` is ready, at most 5 s.
  template <typename T>
  void PumpUntil(std::future<T>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (done.wait_for(0ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, 10ms, [this] { return woken_; });
      woken_ = false;
      lock.unlock();
      queue_.RunPending();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::atomic<int> failingWakes_ = 0;
  int wakes_ = 0;
  HandOffQueue queue_;
};

TEST(HandOffQueue, RunsAtOnceOnTheWindowThread) {
  WindowThreadHere window;
  bool ran = false;
  EXPECT_TRUE(window.queue().InvokeAndWait([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(HandOffQueue, RunsOtherThreadsCallbacksOnTheWindowThreadInOrder) {
  WindowThreadHere window;
  const auto windowId = std::this_thread::get_id();
  std::vector<int> order;
  auto caller = std::async(std::launch::async, [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(window.queue().InvokeAndWait([&, i] {
        EXPECT_EQ(std::this_thread::get_id(), windowId);
        order.push_back(i);
      }));
    }
  });
  window.PumpUntil(caller);
  caller.get();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(HandOffQueue, RaisesTheCallbacksErrorInTheCaller) {
  WindowThreadHere window;
  auto caller = std::async(std::launch::async, [&] {
    window.queue().InvokeAndWait([] { throw std::runtime_error("no memo"); });
  });
  window.PumpUntil(caller);
  EXPECT_THROW(
      try { caller.get(); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no memo");
        throw;
      },
      std::runtime_error);
}

TEST(HandOffQueue, AbandonedCallIsNeverRun) {
  WindowThreadHere window;
  std::stop_source abandon;
  std::atomic<bool> ran = false;
  auto caller = std::async(std::launch::async, [&] {
    return window.queue().InvokeAndWait([&] { ran = true; }, abandon.get_token());
  });
  ASSERT_TRUE(window.WaitForWakes(1));  // the call is queued, the window thread is busy
  abandon.request_stop();
  EXPECT_EQ(caller.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(caller.get());
  window.queue().RunPending();
  EXPECT_FALSE(ran);
}

TEST(HandOffQueue, AWakeThatFailsLeavesNothingQueuedAndTellsTheCaller) {
  WindowThreadHere window;
  int ran = 0;
  const std::function<void()> count = [&] { ++ran; };  // outlives the call: a stale entry would run
  window.FailWakes(1);
  auto failed = std::async(std::launch::async, [&] { return window.queue().InvokeAndWait(count); });
  ASSERT_EQ(failed.wait_for(5s), std::future_status::ready);
  EXPECT_THROW(failed.get(), std::runtime_error);
  window.queue().RunPending();
  EXPECT_EQ(ran, 0);

  auto later = std::async(std::launch::async, [&] { return window.queue().InvokeAndWait(count); });
  window.PumpUntil(later);
  EXPECT_TRUE(later.get());
  EXPECT_EQ(ran, 1);
}

TEST(HandOffQueue, ReleaseAllFreesWaitingCallersAndRefusesLaterOnes) {
  WindowThreadHere window;
  std::atomic<int> ran = 0;
  auto waiting = std::async(std::launch::async, [&] {
    return window.queue().InvokeAndWait([&] { ++ran; });
  });
  ASSERT_TRUE(window.WaitForWakes(1));
  window.queue().ReleaseAll();
  EXPECT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  auto later = std::async(std::launch::async, [&] {
    return window.queue().InvokeAndWait([&] { ++ran; });
  });
  EXPECT_EQ(later.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(later.get());
  window.queue().RunPending();
  EXPECT_EQ(ran, 0);
}

}  // namespace

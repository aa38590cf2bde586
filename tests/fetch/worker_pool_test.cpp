// The worker pool on in-process fake workers: the two lists and their counts, the order
// outcomes are handed over in, terminate all, reap, the run's end, workers that cannot
// start, and registrations from many threads at once.
#include "fetch/worker_pool.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tests/support/fake_workers.h"

namespace {

using namespace std::chrono_literals;

class WorkerPoolTest : public testing::Test {
 protected:
  WorkerPool MakePool(std::stop_token runEnded = {}) {
    return WorkerPool(fakes.Factory(), WorkerSetup{}, std::move(runEnded));
  }

  FakeWorkers fakes;
};

TEST_F(WorkerPoolTest, HandsOverOutcomesInTheOrderTheWorkersFinished) {
  fakes.SetPage("a", "<html>a</html>");
  fakes.SetFailure("b", "ERROR_Broken");
  for (const char* url : {"a", "b", "c"}) fakes.Hold(url);
  WorkerPool pool = MakePool();
  for (const char* url : {"a", "b", "c"}) pool.StartFetch(url);
  EXPECT_EQ(pool.RunningCount(), 3u);
  EXPECT_EQ(pool.FinishedCount(), 0u);
  EXPECT_FALSE(pool.TakeFinished());

  ASSERT_TRUE(fakes.Release("b"));
  ASSERT_TRUE(fakes.Release("a"));
  EXPECT_EQ(pool.RunningCount(), 1u);
  EXPECT_EQ(pool.FinishedCount(), 2u);

  const auto first = pool.TakeFinished();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->url, "b");
  EXPECT_EQ(first->result, -1);
  EXPECT_EQ(first->statusText, "ERROR_Broken");
  const auto second = pool.TakeFinished();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->url, "a");
  EXPECT_EQ(second->result, 1);
  EXPECT_EQ(second->html, "<html>a</html>");
  EXPECT_FALSE(pool.TakeFinished());
  EXPECT_EQ(fakes.Alive(), 1u);  // each worker handed over is gone; "c" still fetches
  EXPECT_EQ(fakes.Terminated(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(WorkerPoolTest, TerminateAllReachesTheRunningWorkersOnly) {
  fakes.SetPage("a", "<html>a</html>");
  fakes.SetPage("b", "<html>b</html>");
  fakes.Hold("a");
  fakes.Hold("b");
  WorkerPool pool = MakePool();
  pool.StartFetch("a");
  pool.StartFetch("b");
  ASSERT_TRUE(fakes.Release("a"));
  pool.TerminateAll();
  EXPECT_EQ(fakes.Terminated(), std::vector<std::string>{"b"});
  ASSERT_TRUE(fakes.Release("b"));  // fetched after the stop request: it does not register
  EXPECT_EQ(pool.FinishedCount(), 1u);
  EXPECT_EQ(pool.RunningCount(), 1u);
}

TEST_F(WorkerPoolTest, ReapEndsAndDestroysEveryWorkerAndLaterOnesEndAtOnce) {
  fakes.SetPage("b", "<html>b</html>");
  fakes.SetPage("c", "<html>c</html>");
  fakes.Hold("a");
  WorkerPool pool = MakePool();
  pool.StartFetch("a");
  pool.StartFetch("b");  // finishes at once
  pool.Reap();
  EXPECT_EQ(fakes.Alive(), 0u);
  EXPECT_EQ(pool.RunningCount(), 0u);
  EXPECT_EQ(pool.FinishedCount(), 0u);
  EXPECT_EQ(fakes.Terminated(), (std::vector<std::string>{"a", "b"}));
  pool.StartFetch("c");  // sees its run ended: no registration
  EXPECT_EQ(pool.FinishedCount(), 0u);
}

TEST_F(WorkerPoolTest, TheRunsEndReachesEveryWorker) {
  fakes.SetPage("a", "<html>a</html>");
  fakes.Hold("a");
  std::stop_source runEnded;
  WorkerPool pool = MakePool(runEnded.get_token());
  pool.StartFetch("a");
  runEnded.request_stop();
  ASSERT_TRUE(fakes.Release("a"));
  EXPECT_EQ(pool.FinishedCount(), 0u);
  EXPECT_EQ(pool.RunningCount(), 1u);
}

// A worker that registers only when it is told to terminate, as one whose fetch ends just
// while the pool reaps it.
class RegistersWhenTerminated final : public FetchWorker {
 public:
  explicit RegistersWhenTerminated(WorkerSetup setup) : setup_(std::move(setup)) {}
  void Start() override {}
  void Terminate() override { setup_.registry->RegisterFinished(*this, FetchOutcome{}); }

 private:
  WorkerSetup setup_;
};

TEST(WorkerPool, AWorkerThatRegistersDuringTheReapIsReapedOnce) {
  int made = 0;
  WorkerPool pool(
      [&made](WorkerSetup setup) -> std::unique_ptr<FetchWorker> {
        ++made;
        return std::make_unique<RegistersWhenTerminated>(std::move(setup));
      },
      WorkerSetup{}, {});
  pool.StartFetch("a");
  pool.StartFetch("b");
  pool.Reap();  // would crash or leak if the late registrations came back into the lists
  EXPECT_EQ(made, 2);
  EXPECT_EQ(pool.RunningCount() + pool.FinishedCount(), 0u);
}

class FailsToStart final : public FetchWorker {
 public:
  void Start() override { throw std::runtime_error("no thread"); }
  void Terminate() override {}
};

TEST(WorkerPool, AWorkerThatCannotBeMadeOrStartedIsNotKept) {
  bool makeFails = true;
  WorkerPool pool(
      [&makeFails](WorkerSetup) -> std::unique_ptr<FetchWorker> {
        if (makeFails) throw std::runtime_error("no memory");
        return std::make_unique<FailsToStart>();
      },
      WorkerSetup{}, {});
  EXPECT_THROW(pool.StartFetch("a"), std::runtime_error);
  makeFails = false;
  EXPECT_THROW(pool.StartFetch("a"), std::runtime_error);
  EXPECT_EQ(pool.RunningCount(), 0u);  // else the phase would wait for it forever
}

TEST_F(WorkerPoolTest, RegistrationsFromManyThreadsAtOnceAreEachKept) {
  std::vector<std::string> urls;
  for (int i = 0; i < 8; ++i) {
    urls.push_back("u" + std::to_string(i));
    fakes.SetPage(urls.back(), "<html>" + urls.back() + "</html>");
    fakes.Hold(urls.back());
  }
  WorkerPool pool = MakePool();
  for (const std::string& url : urls) pool.StartFetch(url);
  {
    std::vector<std::jthread> releases;
    for (const std::string& url : urls) {
      releases.emplace_back([this, url] { EXPECT_TRUE(fakes.Release(url)); });
    }
  }
  EXPECT_EQ(pool.RunningCount(), 0u);
  ASSERT_EQ(pool.FinishedCount(), urls.size());
  std::vector<std::string> handedOver;
  while (const auto outcome = pool.TakeFinished()) {
    EXPECT_EQ(outcome->html, "<html>" + outcome->url + "</html>");
    handedOver.push_back(outcome->url);
  }
  std::sort(handedOver.begin(), handedOver.end());
  EXPECT_EQ(handedOver, urls);
}

}  // namespace

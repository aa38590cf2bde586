// What a run gives its fetch workers, for the worker tests: the lock and the two lists,
// a window thread with a recording log memo, and the run-ended stop source; plus helpers
// that start workers the way the run does and wait for them to register.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "fetch/scraping_thread.h"
#include "tests/fetch/fetch_test_config.h"
#include "tests/support/test_window_thread.h"

class WorkerHarness {
 public:
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::shared_ptr<WorkerList> running = std::make_shared<WorkerList>();
  std::shared_ptr<WorkerList> finished = std::make_shared<WorkerList>();
  RecordingLogMemo memo;
  std::stop_source runEnded;
  TestWindowThread window;  // declared last: it outlives no worker of the tests

  ~WorkerHarness() {
    runEnded.request_stop();
    std::lock_guard guard(*lock);
    running->clear();
    finished->clear();
  }

  // Creates a worker for url, adds it to the running list, sets it up and starts it.
  std::shared_ptr<TScrapingThread> Start(const std::string& url,
                                         FetchConfig config = TestFetchConfig()) {
    auto worker = Prepare(url, std::move(config));
    worker->Start();
    return worker;
  }

  std::shared_ptr<TScrapingThread> Prepare(const std::string& url, FetchConfig config) {
    auto worker = TScrapingThread::Create(std::move(config));
    {
      std::lock_guard guard(*lock);
      running->push_back(worker);
    }
    worker->FetchListsLock = lock;
    worker->RunningList = running;
    worker->FinishedList = finished;
    worker->url = url;
    worker->LogsMemo = &memo;
    worker->HandOff = &window.HandOff();
    worker->runEnded = runEnded.get_token();
    return worker;
  }

  // Waits until `count` workers are in the finished list; false on time-out.
  bool WaitFinished(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard guard(*lock);
        if (finished->size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool InFinished(const TScrapingThread* worker) { return Holds(*finished, worker); }
  bool InRunning(const TScrapingThread* worker) { return Holds(*running, worker); }

 private:
  bool Holds(const WorkerList& list, const TScrapingThread* worker) {
    std::lock_guard guard(*lock);
    for (const auto& entry : list) {
      if (entry.get() == worker) return true;
    }
    return false;
  }
};

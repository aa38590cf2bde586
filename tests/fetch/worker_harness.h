// What a pool gives its fetch workers, for the worker tests: a registry that records each
// registration with its time and signals it, a recording log memo, and the run-ended stop
// source; plus helpers that make and start workers the way the pool does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "fetch/scraping_thread.h"
#include "tests/fetch/fetch_test_config.h"
#include "tests/support/test_window_thread.h"

class WorkerHarness : public WorkerRegistry {
 public:
  RecordingLogMemo memo;
  std::stop_source runEnded;

  // Makes a worker for `url` as the pool does, not started.
  std::unique_ptr<FetchWorker> Prepare(const std::string& url,
                                       FetchConfig config = TestFetchConfig()) {
    WorkerSetup setup;
    setup.url = url;
    setup.config = std::move(config);
    setup.LogsMemo = &memo;
    setup.runEnded = runEnded.get_token();
    setup.registry = this;
    return TScrapingThread::Create(std::move(setup));
  }

  std::unique_ptr<FetchWorker> Start(const std::string& url, FetchConfig config = TestFetchConfig()) {
    auto worker = Prepare(url, std::move(config));
    worker->Start();
    return worker;
  }

  void RegisterFinished(const FetchWorker& worker, FetchOutcome outcome) noexcept override {
    {
      std::lock_guard guard(mutex_);
      registered_.push_back({&worker, std::move(outcome), std::chrono::steady_clock::now()});
    }
    changed_.notify_all();
  }

  // Waits until `count` registrations have come; false on time-out.
  bool WaitFinished(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return registered_.size() >= count; });
  }

  // What `worker` registered; nothing when it has not registered.
  std::optional<FetchOutcome> Outcome(const FetchWorker* worker) const {
    auto entry = Find(worker);
    return entry ? std::optional(std::move(entry->outcome)) : std::nullopt;
  }

  // When `worker` registered; nothing when it has not registered.
  std::optional<std::chrono::steady_clock::time_point> RegisteredAt(
      const FetchWorker* worker) const {
    const auto entry = Find(worker);
    return entry ? std::optional(entry->at) : std::nullopt;
  }

  // The workers that registered, one entry per registration, in order.
  std::vector<const FetchWorker*> Registered() const {
    std::lock_guard guard(mutex_);
    std::vector<const FetchWorker*> workers;
    for (const auto& entry : registered_) workers.push_back(entry.worker);
    return workers;
  }

 private:
  struct Registration {
    const FetchWorker* worker;
    FetchOutcome outcome;
    std::chrono::steady_clock::time_point at;
  };

  std::optional<Registration> Find(const FetchWorker* worker) const {
    std::lock_guard guard(mutex_);
    for (const Registration& entry : registered_) {
      if (entry.worker == worker) return entry;
    }
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Registration> registered_;
};

// For the benchmarks: the time each fetch worker of a run took for its own page, from its
// start to its registration. A factory made by Wrap() puts a recording shell around each
// worker of the real factory: the shell notes when the pool starts the worker and when
// the worker registers, and hands the registration on to the pool as its own, so the run
// goes on exactly as without it. Header-only.
//
// Threads: Wrap()'s factory and the shells are driven by the run's thread, as any worker;
// registrations come from the workers' threads; Pages() may be called from any thread.
// Ownership: the recorder must outlive every worker its factory made (the run).
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "base/thread_safety.h"
#include "fetch/fetch_worker.h"

class TimedWorkers {
 public:
  using Clock = std::chrono::steady_clock;
  struct Page {
    Clock::time_point started, registered;
    std::chrono::duration<double> Own() const { return registered - started; }
  };

  // The real factory, each worker wrapped.
  WorkerFactory Wrap(WorkerFactory real) {
    return [this, real = std::move(real)](WorkerSetup setup) -> std::unique_ptr<FetchWorker> {
      return std::make_unique<Shell>(*this, real, std::move(setup));
    };
  }

  // The pages whose workers registered, in the order they registered.
  std::vector<Page> Pages() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return pages_;
  }

  // The sum over the registered pages of the larger of `pacing` and the page's own time.
  std::chrono::duration<double> Floor(std::chrono::duration<double> pacing) const {
    std::chrono::duration<double> sum{0};
    for (const Page& page : Pages()) sum += std::max(pacing, page.Own());
    return sum;
  }

 private:
  class Shell final : public FetchWorker, private WorkerRegistry {
   public:
    Shell(TimedWorkers& recorder, const WorkerFactory& real, WorkerSetup setup)
        : recorder_(recorder), registry_(setup.registry) {
      setup.registry = this;
      inner_ = real(std::move(setup));
    }
    ~Shell() override { inner_.reset(); }  // waits for the worker's thread

    void Start() override {
      started_ = Clock::now();
      inner_->Start();
    }
    void Terminate() override { inner_->Terminate(); }

   private:
    void RegisterFinished(const FetchWorker&, FetchOutcome outcome) noexcept override {
      recorder_.Note({started_, Clock::now()});
      if (registry_ != nullptr) registry_->RegisterFinished(*this, std::move(outcome));
    }

    TimedWorkers& recorder_;
    WorkerRegistry* const registry_;
    Clock::time_point started_;  // before the worker's thread starts, so it reads it after
    std::unique_ptr<FetchWorker> inner_;
  };

  void Note(Page page) noexcept EXCLUDES(mutex_) {
    try {
      MutexLock lock(mutex_);
      pages_.push_back(page);
    } catch (...) {
      // Out of memory: the page goes unrecorded, the run goes on.
    }
  }

  mutable Mutex mutex_;
  std::vector<Page> pages_ GUARDED_BY(mutex_);
};

// The fetch workers of one phase of a run: the pool starts one worker per URL, keeps the
// workers that are fetching in RunningList and those whose fetch has ended in
// FinishedList, both guarded by FetchListsLock, and hands each finished worker's outcome
// over as a value, in the order the workers finished.
//
// Threads: one thread (the run's) calls the public members; the workers' threads only
// register (RegisterFinished). FetchListsLock is held for each access to the lists alone,
// never while a worker is made, started, told to terminate or waited for, and no other
// lock is taken under it.
//
// Ownership: the pool owns its workers, from StartFetch until TakeFinished or Reap
// destroys them, which waits for their threads. The workers' set-up (their log) must
// outlive the pool.
//
// Run end: the workers take `runEnded` (given at construction) and the pool's Reap as the
// end of their run: they write nothing more, make no further attempt and end at once.
//
// Finishes: `onFinished` (given at construction, may be empty) is called on a worker's
// thread each time a worker has moved to FinishedList, after FetchListsLock is let go, so
// that the pool's user can wake at once; it must not throw or block for long.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/thread_safety.h"
#include "fetch/fetch_worker.h"

class WorkerPool final : private WorkerRegistry {
 public:
  // Each worker is made by `makeWorker` from `common`, with its URL, the run's end and this
  // pool as its registry filled in.
  WorkerPool(WorkerFactory makeWorker, WorkerSetup common, std::stop_token runEnded,
             std::function<void()> onFinished = nullptr);
  // Reaps the pool.
  ~WorkerPool() override;

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Makes a worker for `url`, adds it to RunningList and starts it. Throws when the worker
  // cannot be made or started; no worker is added then.
  void StartFetch(const std::string& url) EXCLUDES(FetchListsLock);

  // The outcome of the first worker in FinishedList, which is taken out and destroyed;
  // nothing when FinishedList is empty.
  std::optional<FetchOutcome> TakeFinished() EXCLUDES(FetchListsLock);

  std::size_t RunningCount() const EXCLUDES(FetchListsLock);
  std::size_t FinishedCount() const EXCLUDES(FetchListsLock);

  // Tells every worker in RunningList to terminate (their stop request).
  void TerminateAll() EXCLUDES(FetchListsLock);

  // Ends the run of every worker, takes them all out of both lists and waits until each
  // has ended. A worker started afterwards ends at once, without registering.
  void Reap() EXCLUDES(FetchListsLock);

 private:
  struct Entry {
    std::unique_ptr<FetchWorker> worker;
    FetchOutcome outcome;  // set when the worker registers
  };
  using WorkerList = std::list<Entry>;

  // Moves `worker` from RunningList to FinishedList with its outcome; nothing when it is
  // no longer in RunningList (reaped). Allocates nothing.
  void RegisterFinished(const FetchWorker& worker, FetchOutcome outcome) noexcept override
      EXCLUDES(FetchListsLock);
  void Forget(const FetchWorker& worker) EXCLUDES(FetchListsLock);

  struct EndSource {
    std::stop_source* source;
    void operator()() const { source->request_stop(); }
  };

  const WorkerFactory makeWorker_;
  const WorkerSetup common_;
  const std::function<void()> onFinished_;
  std::stop_source ended_;  // the workers' run end: the run's, or the pool's own Reap
  std::stop_callback<EndSource> endWithTheRun_;

  mutable Mutex FetchListsLock;
  WorkerList RunningList GUARDED_BY(FetchListsLock);
  WorkerList FinishedList GUARDED_BY(FetchListsLock);
};

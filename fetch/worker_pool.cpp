/*
 * Moves each worker through two lists: StartFetch puts it in RunningList and starts it, its own
 * thread calls RegisterFinished to carry it with its outcome to FinishedList, and TakeFinished
 * removes it and returns the outcome. Entries change lists by splice, which neither allocates nor
 * moves them in memory, so references to workers stay valid. Workers are destroyed outside
 * FetchListsLock, because that waits for a thread which may itself need the lock to register.
 */
#include "fetch/worker_pool.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

template <typename List>
auto FindWorker(List& list, const FetchWorker& worker) {
  return std::find_if(list.begin(), list.end(),
                      [&worker](const auto& entry) { return entry.worker.get() == &worker; });
}

}  // namespace

WorkerPool::WorkerPool(WorkerFactory makeWorker, WorkerSetup common, std::stop_token runEnded,
                       std::function<void()> onFinished)
    : makeWorker_(std::move(makeWorker)),
      common_(std::move(common)),
      onFinished_(std::move(onFinished)),
      endWithTheRun_(std::move(runEnded), EndSource{&ended_}) {}

WorkerPool::~WorkerPool() { Reap(); }

void WorkerPool::StartFetch(const std::string& url) {
  WorkerSetup setup = common_;
  setup.url = url;
  setup.runEnded = ended_.get_token();
  setup.registry = this;
  WorkerList made;
  made.push_back({makeWorker_(std::move(setup)), {}});
  FetchWorker& worker = *made.front().worker;
  {
    MutexLock lock(FetchListsLock);
    // Listed before it starts, since a quick worker may register at once and must be found in
    // RunningList.
    RunningList.splice(RunningList.end(), made);
  }
  try {
    worker.Start();
  } catch (...) {
    Forget(worker);  // it never runs, so it never registers
    throw;
  }
}

std::optional<FetchOutcome> WorkerPool::TakeFinished() {
  WorkerList taken;
  {
    MutexLock lock(FetchListsLock);
    if (FinishedList.empty()) return std::nullopt;
    taken.splice(taken.end(), FinishedList, FinishedList.begin());
  }
  Entry& entry = taken.front();
  entry.worker->Terminate();
  entry.worker.reset();  // waits for the worker's thread, which has registered and is ending
  return std::move(entry.outcome);
}

std::size_t WorkerPool::RunningCount() const {
  MutexLock lock(FetchListsLock);
  return RunningList.size();
}

std::size_t WorkerPool::FinishedCount() const {
  MutexLock lock(FetchListsLock);
  return FinishedList.size();
}

void WorkerPool::TerminateAll() {
  std::vector<FetchWorker*> running;
  {
    MutexLock lock(FetchListsLock);
    for (Entry& entry : RunningList) running.push_back(entry.worker.get());
  }
  // Only this thread destroys workers, so each one is still there.
  for (FetchWorker* worker : running) worker->Terminate();
}

void WorkerPool::Reap() {
  // Requested before the lists are emptied, so that workers cut their waits short; one that still
  // registers later finds no entry and is ignored.
  ended_.request_stop();
  WorkerList all;
  {
    MutexLock lock(FetchListsLock);
    all.splice(all.end(), RunningList);
    all.splice(all.end(), FinishedList);
  }
  for (Entry& entry : all) entry.worker->Terminate();
  all.clear();  // each destruction waits for its worker's thread
}

void WorkerPool::RegisterFinished(const FetchWorker& worker, FetchOutcome outcome) noexcept {
  {
    MutexLock lock(FetchListsLock);
    const auto entry = FindWorker(RunningList, worker);
    if (entry == RunningList.end()) return;  // reaped: nobody collects it any more
    entry->outcome = std::move(outcome);
    FinishedList.splice(FinishedList.end(), RunningList, entry);
  }
  // The run's thread may already have taken the entry, but the worker lives on: its destruction
  // waits for this thread, and so for this call.
  if (onFinished_) onFinished_();
}

void WorkerPool::Forget(const FetchWorker& worker) {
  // Declared before the lock, so the worker in it is destroyed after the lock is released.
  WorkerList forgotten;
  MutexLock lock(FetchListsLock);
  const auto entry = FindWorker(RunningList, worker);
  if (entry != RunningList.end()) forgotten.splice(forgotten.end(), RunningList, entry);
}

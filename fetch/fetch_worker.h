// The seam between a worker pool and the workers it runs: the set-up a worker is made
// from, the worker as the pool drives it, and where a worker registers once its fetch
// has ended. The program's worker is TScrapingThread (scraping_thread.h); tests put
// in-process fakes in its place through a WorkerFactory.
//
// Protocol: the pool makes a worker from a WorkerSetup, adds it to its running list, then
// calls Start() once. When the worker's fetch has ended, its thread calls
// registry->RegisterFinished(*this, outcome) once, unless its stop request or the run's
// end made it end without registering. Terminate() may come at any time, from the pool's
// thread. Destroying a worker waits until its thread has ended.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "base/log_memo.h"
#include "fetch/fetch_config.h"
#include "fetch/fetch_outcome.h"

class FetchWorker;

// Where finished workers register. Implemented by the pool; called from the workers'
// threads.
class WorkerRegistry {
 public:
  virtual ~WorkerRegistry() = default;
  // `worker` has ended its fetch with `outcome`: it moves from the running list to the
  // finished list. Never throws.
  virtual void RegisterFinished(const FetchWorker& worker, FetchOutcome outcome) noexcept = 0;
};

struct WorkerSetup {
  std::string url;                         // fetched exactly as given
  std::vector<std::string> CustomHeaders;  // complete header lines, sent after the client's own
  FetchConfig config;
  LogMemo* LogsMemo = nullptr;             // where failed attempts are logged (the run's log)
  // Requested when the run has ended or the program quits: no more log lines, no further
  // attempt, waits end at once and a transfer under way is aborted.
  std::stop_token runEnded;
  WorkerRegistry* registry = nullptr;      // not owned; outlives the worker
};

class FetchWorker {
 public:
  virtual ~FetchWorker() = default;
  virtual void Start() = 0;
  // Sets the stop request, read at the points the worker checks it.
  virtual void Terminate() = 0;
};

using WorkerFactory = std::function<std::unique_ptr<FetchWorker>(WorkerSetup setup)>;

// The scraping run: one background thread that crawls the listing pages of the selected
// categories with up to `Limit` fetch workers, then fetches the producer cards one at a
// time, writes one workbook row per parsed card and reports everything to the window
// through synchronous hand-offs.
//
// Threads: Create, Resume, Suspend, Terminate, Suspended, Finished and Abandon are called
// on the window thread (they are safe from any thread). The run's own thread never calls
// the view: every callback (AddLogLine, UpdateProgress, SetRunningState, ShowRunResult,
// StartResumeTimer) runs on the window thread through RunSetup::handOff while the run
// waits. Nothing is thrown out of the run's thread: failures become `result` and log
// lines.
//
// Ownership: the window holds the run by shared_ptr. The run owns its thread, its lists
// and one worker pool per phase; a phase's leftover workers stay in its pool until the
// run ends, when both pools end and reap them. The destructor waits for the run's thread;
// it must not run on that thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fetch/worker_pool.h"
#include "scraper/listing_page.h"
#include "scraper/results_workbook.h"
#include "scraper/run_handle.h"
#include "scraper/run_setup.h"

class TScraper : public RunHandle {
 public:
  // A new run, suspended: nothing happens until Resume().
  static std::shared_ptr<TScraper> Create(RunSetup setup);
  ~TScraper() override;

  TScraper(const TScraper&) = delete;
  TScraper& operator=(const TScraper&) = delete;

  void Resume() override;
  void Suspend() override;
  void Terminate() override;
  bool Suspended() const override;
  bool Finished() const override;
  void Abandon() override;

 private:
  struct Phase;
  enum class LoopEnd { Done, Stopped };

  explicit TScraper(RunSetup setup);

  void ThreadBody();
  void Execute();
  void RunPhases();
  void ReadSelection();
  bool ListingPhase();  // true when it ended on a stop request
  void BetweenPhases();
  void CardPhase();
  void CardLoop(ResultsWorkbook& book);
  void FinishCardPhase(ResultsWorkbook* book);
  LoopEnd FetchLoop(const Phase& phase);
  void CollectWorker(const Phase& phase);
  WorkerSetup WorkerTemplate() const;
  void ListingProgress();
  void CardProgress();
  void ListingPageStep(const std::string& page, const std::string& pageUrl);
  void CardPageStep(const std::string& page, const std::string& pageUrl);

  // Hand-offs and pause points.
  void Hand(void (TScraper::*callback)());
  bool HandQuietly(const std::function<void()>& callback);
  void PausePoint();
  bool WaitWhileSuspended();
  void LoopSleep();
  bool StopRequested() const { return stop_.stop_requested(); }
  void LogWorkbookLine(const std::string& text);

  // The callbacks, run on the window thread.
  void AddLogLine();
  void UpdateProgress();
  void SetRunningState();
  void ShowRunResult();
  void StartResumeTimer();
  void ReadInputs();

  RunSetup setup_;

  // Inputs of the callbacks, written by the run thread before each hand-off.
  std::string result;
  std::string LogMessageText;
  bool CursorHourGlass = false;
  std::int32_t ProgressBarPosition = 0;
  std::int32_t ProgressBarMax = 0;
  int Limit;

  // The run's objects.
  ListingLists lists_;  // PendingUrls, SeenListingUrls, CardUrls, ListingPageCount
  bool AnyCardParsed = false;
  ResultsWorkbook* workbook_ = nullptr;  // the card phase's workbook while it runs

  // What the window chose, read once on the window thread.
  std::vector<std::optional<std::string>> selection_;
  bool testExport_ = false;

  // Thread control.
  std::stop_source stop_;      // the stop request (Terminate)
  std::stop_source runEnded_;  // the run has ended or is abandoned: workers stop at once
  // Each phase's workers. A phase's leftover workers keep fetching, uncollected, until the
  // run ends.
  WorkerPool listingWorkers_;
  WorkerPool cardWorkers_;
  mutable std::mutex gateMutex_;
  std::condition_variable gate_;
  bool suspended_ = true;  // created suspended
  bool abandoned_ = false;
  bool started_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

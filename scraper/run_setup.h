// What a run is created with: the user's inputs, the most listing fetches at once, the
// catalog base URL, the fetch workers (their set-up and the factory that makes them,
// whether they keep connections between pages), the results workbook and how its finished file is shown, the folder of the log file, the
// clock, the journal it reports to and, for a continuation, the interrupted run it
// continues; and what it needs of its front end: the front end's thread, for the one
// step the run takes there (the error pause), and the resume timer armed in that step.
// A front end (or a test) fills it in and hands it to TScraper::Create; the run keeps a
// copy. The hand-off and the timer are not owned: they must outlive the run's thread
// (the front end abandons the run before it lets go of them).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "base/hand_off.h"
#include "base/thread_reaper.h"
#include "fetch/fetch_config.h"
#include "fetch/fetch_worker.h"
#include "fetch/scraping_thread.h"
#include "scraper/results_workbook.h"
#include "scraper/resume_timer.h"
#include "scraper/run_clock.h"
#include "scraper/run_inputs.h"
#include "scraper/run_journal.h"
#include "scraper/run_log.h"

// Puts a finished results file in front of the user (the desktop's application for it),
// on the run's thread; false when that failed. It returns within a few seconds, and at
// once when `abandon` is requested.
using ResultsOpener =
    std::function<bool(const std::filesystem::path& file, std::stop_token abandon)>;

struct RunSetup {
  RunInputs inputs;  // a continuation takes its own from `continued` instead
  int Limit = 5;     // most fetch workers at once in the listing phase
  std::string baseUrl;  // scheme and host of the catalog, no slash at the end
  FetchConfig fetch;    // given to every fetch worker
  // The run keeps its connections to the site between pages, in a share of its own
  // (fetch.connections is the run's: a share given here is not used), says so in a line
  // after its start line (and after the continuation's line), and closes them when its
  // workers are gone. false: a new connection for every page.
  bool reuseConnections = false;
  WorkerFactory workers = TScrapingThread::Create;  // makes the fetch workers
  WorkbookFactory workbook;  // makes the results workbook of the card phase
  // Shows the finished workbook; null: the log only names it (the command line).
  ResultsOpener openResults;
  std::filesystem::path logDirectory;  // where the run's log file goes
  RunClock clock;
  // Where the run's start, lines, card list, records and end are kept; null: nowhere.
  std::shared_ptr<RunJournal> journal;
  // The interrupted run this one continues, claimed by `journal`; null: a new run.
  std::shared_ptr<const InterruptedRun> continued;
  // The front end's thread and its resume timer, for the error pause; without a hand-off
  // the step runs on the run's own thread, and without a timer nothing ends the pause
  // but the run control.
  WindowHandOff* handOff = nullptr;
  ResumeTimer* resumeTimer = nullptr;
  // Owns the run's thread, so that dropping the run never waits for it; null: the run
  // owns its thread, and destroying it waits until the thread has ended.
  ThreadReaper* threads = nullptr;
  RunLogTap tap;  // tests only: sees the log's lines and progress as they come
};

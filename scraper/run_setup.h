// What a run is created with: the window's view and hand-off, the most listing fetches at
// once, the catalog base URL, the fetch workers' set-up, the results workbook and the
// folder of the log file. The window (or a test) fills it in and hands it to
// TScraper::Create; the run keeps a copy. `view` and `handOff` are not owned: they must
// outlive the run's thread (the window ends the run with Abandon before it goes).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/hand_off.h"
#include "fetch/fetch_config.h"
#include "fetch/fetch_worker.h"
#include "fetch/scraping_thread.h"
#include "scraper/results_workbook.h"
#include "scraper/run_view.h"

// The run's own pacing. The default is the program's constant; tests shorten it.
struct RunTimings {
  std::chrono::milliseconds loopSleep{100};  // each sleep of the fetch loop
};

struct RunSetup {
  RunView* view = nullptr;           // used on the window thread only, through handOff
  WindowHandOff* handOff = nullptr;  // runs the run's callbacks on the window thread
  int Limit = 5;                     // most fetch workers at once in the listing phase
  std::string baseUrl;               // scheme and host of the catalog, no slash at the end
  FetchConfig fetch;                 // given to every fetch worker
  WorkerFactory workers = TScrapingThread::Create;  // makes the fetch workers
  WorkbookFactory workbook;          // makes the results workbook of the card phase
  std::filesystem::path logDirectory;  // the executable's folder: "log-%d.txt" goes here
  RunTimings timings;
};

// What a run is created with: its front end and the hand-off to the front end's thread,
// the most listing fetches at once, the catalog base URL, the fetch workers (their set-up
// and the factory that makes them), whether they keep connections between pages, the
// results workbook, the journal it reports to and, for a continuation, the interrupted
// run it continues. The window (or a test) fills it in and hands it to TScraper::Create;
// the run keeps a copy and a share of the front end and of the journal. `handOff` is not
// owned: it must outlive the run's thread (the window ends the run with Abandon before it
// goes).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/hand_off.h"
#include "fetch/fetch_config.h"
#include "fetch/fetch_worker.h"
#include "fetch/scraping_thread.h"
#include "scraper/results_workbook.h"
#include "scraper/run_front_end.h"
#include "scraper/run_journal.h"

// The run's own pacing. The default is the program's constant; tests shorten it.
struct RunTimings {
  std::chrono::milliseconds loopSleep{100};  // each sleep of the fetch loop
};

struct RunSetup {
  std::shared_ptr<RunFrontEnd> frontEnd;  // used on its own thread only, through handOff
  WindowHandOff* handOff = nullptr;       // runs the run's reports on the front end's thread
  int Limit = 5;                          // most fetch workers at once in the listing phase
  std::string baseUrl;                    // scheme and host of the catalog, no slash at the end
  FetchConfig fetch;                      // given to every fetch worker
  // The run keeps its connections to the site between pages, in a share of its own
  // (fetch.connections is the run's: a share given here is not used), says so in a line
  // after its start line (and after the continuation's line), and closes them when its
  // workers are gone. false: a new connection for every page.
  bool reuseConnections = false;
  WorkerFactory workers = TScrapingThread::Create;  // makes the fetch workers
  WorkbookFactory workbook;               // makes the results workbook of the card phase
  RunTimings timings;
  // Where the run's start, lines, card list, records and end are kept; null: nowhere. The
  // front end feeds it the lines it shows (ViewFrontEnd does), the run everything else.
  std::shared_ptr<RunJournal> journal;
  // The interrupted run this one continues, claimed by `journal`; null: a new run. A
  // continuation takes its selection and test export from it instead of the front end.
  std::shared_ptr<const InterruptedRun> continued;
};

// How the window makes its runs: every run is a TScraper of the program's run set-up
// (app/program_run_setup.h) that reports to the window's view (ViewFrontEnd, which feeds
// the set-up's journal the lines it shows) through the window's hand-off and writes its
// log file beside the executable; a continuation is the same run with the claimed
// interrupted run in its set-up. And how the window ends an interrupted run it does not
// continue.
//
// Before each run the client key is unlocked (KeyUnlock: the set-up's pass phrase, then
// the keyring, then the pass phrase dialog); a start that may not go ahead writes one log
// line that says why and makes no run.
//
// Ownership: the RunMaker keeps its own copy of the set-up and of the unlock, which holds
// the one locked copy of the pass phrase that every run shares. Window thread only: the
// maker is called by the start button.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/keyring.h"
#include "app/program_run_setup.h"
#include "app/window/main_window.h"
#include "fetch/shared_secret.h"
#include "scraper/run_setup.h"

// Makes each new run from `setup`, with the unlocked pass phrase filled in, reporting to
// the window's view and writing its log file into `logDirectory`, through the window's
// hand-off. `keyring` may be null (none).
RunMaker ScraperRunMaker(RunSetup setup, std::filesystem::path logDirectory,
                         std::shared_ptr<Keyring> keyring = nullptr);

// Ends an interrupted run in `setup`'s journal, with its workbook and the log file in
// `logDirectory` (DismissInterruptedRun). Does nothing without a journal.
RunDismisser ScraperRunDismisser(const RunSetup& setup, std::filesystem::path logDirectory);

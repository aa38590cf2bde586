// How the program sets up its runs: every run is a TScraper that reports to the window's
// view (ViewFrontEnd) through the window's hand-off, with Limit 5, the catalog base URL of
// the settings, fetch workers that use the client certificate "01cert.pem" and key
// "01key.pem" of the working directory, the key's pass phrase and the extra trusted CA of
// the settings and proxy.txt beside the executable, an .xlsx results workbook in the temp
// folder, and the log file beside the executable.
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
#include "app/window/main_window.h"
#include "fetch/shared_secret.h"
#include "scraper/run_setup.h"

// The program's run set-up, without front end and hand-off (the window supplies those).
RunSetup ProgramRunSetup(const std::string& baseUrl, const SharedSecret& keyPassphrase,
                         const std::filesystem::path& caFile,
                         const std::filesystem::path& executableDirectory);

// Makes each new run from `setup`, with the unlocked pass phrase filled in, reporting to
// the window's view and writing its log file into `logDirectory`, through the window's
// hand-off. `keyring` may be null (none).
RunMaker ScraperRunMaker(RunSetup setup, std::filesystem::path logDirectory,
                         std::shared_ptr<Keyring> keyring = nullptr);

// How the program puts a finished results file in front of the user: the desktop's opener
// (DesktopOpener, "xdg-open") started for it and waited for, at most `wait`, on the run's
// thread; an opener still running then counts as having opened the file (some openers
// run the application in the foreground). False when it failed: a non-zero exit status,
// a signal, or no such program.
//
// Threads: the opener returned may be called from any thread; calls are taken one at a
// time. It returns at once when `abandon` is requested.
#pragma once

#include <chrono>
#include <string>

#include "scraper/run_setup.h"

ResultsOpener DesktopResultsOpener(std::string program = "xdg-open",
                                   std::chrono::milliseconds wait = std::chrono::seconds(5));

// The command-line program's entry, kept apart from main() so that a test driver can run
// the same program with shorter timings given through the code (never through a setting
// or an option): the fetch workers' retry pauses, the run's clock (its loop sleep and the
// error pause's resume timer).
#pragma once

#include "fetch/fetch_config.h"
#include "scraper/run_clock.h"

struct CliTimings {
  FetchTimings fetch;  // the program's constants by default
  RunClock clock;
};

// Sets up the libraries and the settings (before any thread), parses the command line and
// carries out its command; the exit status (command_line.h).
int CliMain(int argc, char** argv, const CliTimings& timings = {});

// The command-line program's entry, kept apart from main() so that a test driver can run
// the same program with shorter timings given through the code (never through a setting
// or an option): the fetch workers' retry pauses, the run's loop sleep, the resume timer.
#pragma once

#include <chrono>
#include <optional>

#include "fetch/fetch_config.h"
#include "scraper/run_setup.h"

struct CliTimings {
  FetchTimings fetch;  // the program's constants by default
  RunTimings run;
  std::optional<std::chrono::milliseconds> resumeInterval;  // none: the window's 30 s
};

// Sets up the libraries and the settings (before any thread), parses the command line and
// carries out its command; the exit status (command_line.h).
int CliMain(int argc, char** argv, const CliTimings& timings = {});

// One run on the command line, from its start to its end: the main thread stands in for
// the window thread. It carries the hand-offs of the run and its fetch workers
// (HandOffQueue), arms and fires the resume timer of the error pause through the run
// control, as the window's timer does, and turns termination signals into what the
// window's user would do: the first SIGINT, SIGTERM or SIGHUP is the stop button (the run
// ends at its next stop point and writes what it has), a second one closes the window (the
// run is abandoned at once, writes no log file and stays interrupted).
//
// Threads: the main thread only. Ownership: the run, its hand-off and its view live and
// die inside RunOnConsole; the run's thread has ended when it returns.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "cli/console_output.h"
#include "scraper/run_front_end.h"
#include "scraper/run_setup.h"
#include "scraper/scraper.h"

struct ConsoleRunEnd {
  enum class How {
    Ended,    // the run ended by itself
    Stopped,  // a signal stopped it, and it ended
    Quit,     // a second signal abandoned it
  };
  How how = How::Ended;
  RunOutcome outcome;  // Ended and Stopped
};

struct ConsoleRunOptions {
  std::filesystem::path logDirectory;  // where the run's log file goes
  // Tests only: the resume timer's interval in place of the run's 30 s.
  std::optional<std::chrono::milliseconds> resumeInterval;
};

// Runs `setup` (its front end and hand-off are filled in here) on `inputs` to its end: a
// new run of the selection in `inputs`, or the continuation in setup.continued. The lines
// the run shows and the run control's go to setup.journal too, when there is one.
ConsoleRunEnd RunOnConsole(RunSetup setup, RunInputs inputs, const ConsoleRunOptions& options,
                           ConsoleOutput& output);

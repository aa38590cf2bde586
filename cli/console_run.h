// One run on the command line, from its start to its end: the main thread stands in for
// the window thread. It watches the run's log (each line to standard output as it comes,
// the progress line from the log's progress and state), carries the one step the run
// takes on its front end's thread (the error pause, through a HandOffQueue) and is the
// run's resume timer, whose tick goes to the run control as the window's timer does. It
// waits for exactly these, and for termination signals, without polling: the first
// SIGINT, SIGTERM or SIGHUP is the stop button (the run ends at its next stop point and writes
// what it has), a second one closes the window (the run is abandoned at once, writes no
// log file and stays interrupted).
//
// Threads: the main thread only. Ownership: the run's hand-off, timer and control live
// and die inside RunOnConsole; the run's thread belongs to the session, and has done its
// work when RunOnConsole returns.
#pragma once

#include <string>

#include "app/program_session.h"
#include "cli/console_output.h"
#include "scraper/scraper.h"

struct ConsoleRunEnd {
  enum class How {
    Refused,  // no run was made: `refusal` says why (a log literal, ": ...")
    Ended,    // the run ended by itself
    Stopped,  // a signal stopped it, and it ended
    Quit,     // a second signal abandoned it
  };
  How how = How::Ended;
  RunOutcome outcome;   // Ended and Stopped
  std::string refusal;  // Refused
};

// Makes the run `request` asks for (its hand-off and resume timer are filled in here) and
// runs it to its end: a new run of the selection in `request.inputs`, or the continuation
// in `request.continued`.
ConsoleRunEnd RunOnConsole(ProgramSession& session, RunRequest request, ConsoleOutput& output);

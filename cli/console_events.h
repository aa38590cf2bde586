// What the command line's main thread waits for while a run goes on, standing in for the
// window's event loop: news of the run or a hand-off it has queued (Wake), a termination
// signal (SIGINT, SIGTERM or SIGHUP, as the window takes them), or a time.
//
// Signals: while the object lives, SIGINT, SIGTERM and SIGHUP only write their number into
// a pipe (app/signal_pipe.h); Wait tells how many have come. A signal the program was
// started to ignore (a background job of a shell, nohup) stays ignored.
//
// Threads: create, wait on and destroy the object on the main thread, one object at a
// time; Wake may be called from any thread. The handler touches nothing but its pipe.
// Ownership: the object owns both pipes; the earlier handlers are back when it goes.
// Errors: the constructor throws std::runtime_error when the pipes cannot be made. The
// operating system's calls live in console_events_posix.cpp; a port replaces that file.
#pragma once

#include <chrono>
#include <memory>

#include "app/signal_pipe.h"

class ConsoleEvents {
 public:
  ConsoleEvents();
  ~ConsoleEvents();

  ConsoleEvents(const ConsoleEvents&) = delete;
  ConsoleEvents& operator=(const ConsoleEvents&) = delete;

  // Any thread: the main thread has something to look at.
  void Wake();

  struct Arrived {
    bool woken = false;  // Wake was called since the last Wait
    int signals = 0;     // termination signals since the last Wait
  };
  // Waits until something arrives or `timeout` has passed (0: only looks;
  // milliseconds::max(): no limit).
  Arrived Wait(std::chrono::milliseconds timeout);

 private:
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<SignalPipe> signals_;
};

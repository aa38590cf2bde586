// SIGTERM, SIGINT and SIGHUP as a request to end the program the way closing its window
// does. The signal handler only writes the signal's number into a pipe (the self-pipe
// way, app/signal_pipe.h); the window thread's event loop watches the pipe's other end
// and calls `onSignal` there, so the program ends along its ordinary close path: a run
// still going is abandoned, no log file is written for it, nothing hangs on a hand-off.
// After its first delivery a signal has its default action again, so a second one ends at once a
// program that could not end by itself. A signal that the program was started to ignore
// (as nohup does with SIGHUP) stays ignored.
//
// Threads: create, use and destroy the object on the window thread, after the
// application object exists; one object at a time. The handler runs on whatever thread
// the system picks and touches nothing but the pipe. Ownership: the object owns the pipe
// and its notifier, and puts the earlier handlers back when it goes. The operating
// system's signal numbers live in termination_signals_posix.cpp.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
class SignalPipe;

class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals();

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once `onSignal` has been called for a signal.
  bool Received() const { return received_; }

 private:
  void OnReadable();

  std::function<void()> onSignal_;
  std::unique_ptr<SignalPipe> pipe_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool received_ = false;
};

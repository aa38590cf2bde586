// SIGTERM, SIGINT and SIGHUP as a request to end the program the way closing its window
// does. The signal handler only writes the signal's number into a pipe (the self-pipe
// way); the window thread's event loop watches the pipe's other end and calls `onSignal`
// there, so the program ends along its ordinary close path: a run still going is
// abandoned, no log file is written for it, nothing hangs on a hand-off. After its first
// delivery a signal has its default action again, so a second one ends at once a
// program that could not end by itself. A signal that the program was started to ignore
// (as nohup does with SIGHUP) stays ignored.
//
// Threads: create, use and destroy the object on the window thread, after the
// application object exists; one object at a time. The handler runs on whatever thread
// the system picks and touches nothing but the pipe. Ownership: the object owns the pipe
// and its notifier, and puts the earlier handlers back when it goes. The operating
// system's calls live in termination_signals_posix.cpp.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals();

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once `onSignal` has been called for a signal.
  bool Received() const { return received_; }

 private:
  struct SavedActions;

  void OnReadable();

  std::function<void()> onSignal_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<SavedActions> saved_;
  bool received_ = false;
};

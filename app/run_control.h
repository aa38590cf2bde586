// The run control: what the start, pause and stop buttons and the resume timer do,
// independent of the window toolkit. The window routes its clicks and timer ticks here.
// Every member is called on the window thread. The control owns a shared reference to
// the current run and a reference to the view, which must outlive it. An exception from
// the factory leaves CurrentRun unchanged and reaches the caller. The lines it logs go to
// the runs' journal too, when it has one, right after the view has them (they are lines
// of the live run's log).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "scraper/run_handle.h"
#include "scraper/run_journal.h"

// What the run control does on the window.
class RunControlView {
 public:
  virtual ~RunControlView() = default;
  virtual bool AnyCategorySelected() const = 0;
  virtual void ShowNoSelectionMessage() = 0;  // the standard message dialog, one OK button
  virtual void AppendLogLine(const std::string& line) = 0;  // a complete line, time stamp included
  virtual void DisableResumeTimer() = 0;
  virtual void SetProgressPosition(int position) = 0;
};

// Creates a new run, not started, with the window's controls and Limit handed over.
// Returning an empty pointer creates no run: CurrentRun stays as it was.
using RunFactory = std::function<std::shared_ptr<RunHandle>()>;

// The time stamp that begins a log line (FormatLogTimestamp unless a test gives another).
using LogTimestamp = std::function<std::string()>;

class RunControl {
 public:
  RunControl(RunControlView& view, RunFactory createRun);
  RunControl(RunControlView& view, RunFactory createRun, LogTimestamp logTimestamp,
             std::shared_ptr<RunJournal> journal = nullptr);

  void StartButtonClick();
  // Starts the run `createRun` makes, unless a run is live; no selection is needed (the
  // continuation of an interrupted run brings its own). Empty: no run, as for the button.
  void Start(const RunFactory& createRun);
  void PauseButtonClick();
  void StopButtonClick();
  void ResumeTimerTimer();

  // The most recently started run; empty until the first start, never cleared.
  const std::shared_ptr<RunHandle>& CurrentRun() const { return currentRun_; }

 private:
  bool HasLiveRun() const;
  void Log(std::string_view literal);

  RunControlView& view_;
  RunFactory createRun_;
  LogTimestamp logTimestamp_;
  std::shared_ptr<RunJournal> journal_;
  std::shared_ptr<RunHandle> currentRun_;
};

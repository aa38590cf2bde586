// The run control: what the start, pause and stop buttons and the resume timer do,
// independent of the front end. The window routes its clicks and timer ticks here; the
// command line its signals and its timer. Every member is called on the front end's
// thread. The control owns a shared reference to the current run and a reference to the
// view, which must outlive it. An exception from the factory leaves CurrentRun unchanged
// and reaches the caller. The lines it logs go to the current run's log (and from there
// to the run's journal and the front end).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "scraper/run_handle.h"

// What the run control does on the front end.
class RunControlView {
 public:
  virtual ~RunControlView() = default;
  virtual bool AnyCategorySelected() const = 0;
  virtual void ShowNoSelectionMessage() = 0;  // the standard message dialog, one OK button
  virtual void DisableResumeTimer() = 0;
  virtual void SetProgressPosition(int position) = 0;
};

// Creates a new run, not started. Returning an empty pointer creates no run: CurrentRun
// stays as it was.
using RunFactory = std::function<std::shared_ptr<RunHandle>()>;

class RunControl {
 public:
  RunControl(RunControlView& view, RunFactory createRun);

  void StartButtonClick();
  // Starts the run `createRun` makes, unless a run is live; no selection is needed (the
  // continuation of an interrupted run brings its own). Empty: no run, as for the button.
  void Start(const RunFactory& createRun);
  void PauseButtonClick();
  // A suspended run is told to stop before it is resumed, so that it makes no further
  // request before it sees the stop; the stop line comes first.
  void StopButtonClick();
  void ResumeTimerTimer();

  // The most recently started run; empty until the first start, never cleared.
  const std::shared_ptr<RunHandle>& CurrentRun() const { return currentRun_; }

 private:
  bool HasLiveRun() const;
  void Log(std::string_view literal);

  RunControlView& view_;
  RunFactory createRun_;
  std::shared_ptr<RunHandle> currentRun_;
};

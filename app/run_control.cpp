// The run control: the start, pause and stop buttons and the resume timer.
#include "app/run_control.h"

#include <utility>

#include "app/messages.h"
#include "base/log_timestamp.h"

RunControl::RunControl(RunControlView& view, RunFactory createRun)
    : RunControl(view, std::move(createRun), [] { return FormatLogTimestamp(); }) {}

RunControl::RunControl(RunControlView& view, RunFactory createRun, LogTimestamp logTimestamp,
                       std::shared_ptr<RunJournal> journal)
    : view_(view),
      createRun_(std::move(createRun)),
      logTimestamp_(std::move(logTimestamp)),
      journal_(std::move(journal)) {}

// A finished run stays in currentRun_ until the next start replaces it, so a non-null pointer
// alone does not mean a live run.
bool RunControl::HasLiveRun() const { return currentRun_ && !currentRun_->Finished(); }

void RunControl::Log(std::string_view literal) {
  const std::string line = logTimestamp_() + std::string(literal);
  view_.AppendLogLine(line);
  if (journal_) journal_->LogLine(line);
}

void RunControl::StartButtonClick() {
  if (!view_.AnyCategorySelected()) {
    view_.ShowNoSelectionMessage();
    return;
  }
  Start(createRun_);
}

void RunControl::Start(const RunFactory& createRun) {
  if (HasLiveRun()) return;
  auto run = createRun();
  // With no new run the previous one stays in place.
  if (!run) return;
  currentRun_ = std::move(run);  // drops the finished previous run, if any
  currentRun_->Resume();
}

void RunControl::PauseButtonClick() {
  if (!HasLiveRun()) return;
  if (currentRun_->Suspended()) {
    // The resume timer is left alone here; a later tick finds the run not suspended and does
    // nothing.
    currentRun_->Resume();
    Log(messages::kPauseOff);
    return;
  }
  currentRun_->Suspend();
  Log(messages::kPauseOn);
  // A pause by the button lasts until the user ends it; a timer still running would resume the run
  // on its next tick.
  view_.DisableResumeTimer();
}

void RunControl::StopButtonClick() {
  if (!HasLiveRun()) return;
  // A paused run is resumed before Terminate, so that it is not left suspended while stopping.
  if (currentRun_->Suspended()) currentRun_->Resume();
  currentRun_->Terminate();
  Log(messages::kStopping);
  view_.SetProgressPosition(0);
}

void RunControl::ResumeTimerTimer() {
  // Disabled before the checks, so the timer fires once even when the run has meanwhile ended or
  // been resumed.
  view_.DisableResumeTimer();
  if (!HasLiveRun() || !currentRun_->Suspended()) return;
  currentRun_->Resume();
  Log(messages::kPauseOff);
}

// The run control: the start, pause and stop buttons and the resume timer.
#include "app/run_control.h"

#include <utility>

#include "app/messages.h"

RunControl::RunControl(RunControlView& view, RunFactory createRun)
    : view_(view), createRun_(std::move(createRun)) {}

// A finished run stays in currentRun_ until the next start replaces it, so a non-null pointer
// alone does not mean a live run.
bool RunControl::HasLiveRun() const { return currentRun_ && !currentRun_->Finished(); }

// A literal begins with ": ", which the log puts after its time stamp itself.
void RunControl::Log(std::string_view literal) {
  if (literal.starts_with(": ")) literal.remove_prefix(2);
  currentRun_->Log()->Add(literal);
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
  if (!run) return;
  currentRun_ = std::move(run);  // drops the finished previous run, which never waits
  currentRun_->Resume();
}

// A line that comes with waking the run is logged before the run is woken, so that it
// precedes whatever the run logs next.
void RunControl::PauseButtonClick() {
  if (!HasLiveRun()) return;
  if (currentRun_->Suspended()) {
    Log(messages::kPauseOff);
    currentRun_->Resume();
    return;
  }
  currentRun_->Suspend();
  Log(messages::kPauseOn);
  view_.DisableResumeTimer();
}

void RunControl::StopButtonClick() {
  if (!HasLiveRun()) return;
  Log(messages::kStopping);
  currentRun_->Terminate();
  if (currentRun_->Suspended()) currentRun_->Resume();
  view_.SetProgressPosition(0);
}

void RunControl::ResumeTimerTimer() {
  view_.DisableResumeTimer();
  if (!HasLiveRun() || !currentRun_->Suspended()) return;
  Log(messages::kPauseOff);
  currentRun_->Resume();
}

// The run's view on the command line: what the window's controls are for a run, with no
// window. The log memo is standard output (ConsoleOutput) and the lines kept for the log
// file; the progress bar is the progress line on a terminal; the resume timer is a time
// the main loop waits for; the category list and the test-export box are the selection
// and the flag given on the command line; the run controls have nothing to lock. It is
// also the run control's view (the stop that a signal asks for, the resume timer's tick).
//
// Threads: the main thread only, which stands in for the window thread (the run reaches
// the view through the hand-off). Ownership: the output is not owned and must outlive the
// view.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "cli/console_output.h"
#include "cli/progress_line.h"
#include "scraper/run_front_end.h"
#include "scraper/run_view.h"
#include "scraper/scraper.h"

class ConsoleRunView final : public RunView, public RunControlView {
 public:
  // `resumeInterval`, for tests only: the resume timer's interval in place of the one the
  // run asks for (the window's 30 s).
  ConsoleRunView(RunInputs inputs, ConsoleOutput& output,
                 std::optional<std::chrono::milliseconds> resumeInterval = std::nullopt);

  // Where the progress line takes the run's phase from.
  void SetRunState(std::function<RunState()> state) { state_ = std::move(state); }
  // The resume timer: when it is due to tick, if it is armed.
  std::optional<std::chrono::steady_clock::time_point> ResumeTimerDue() const { return timerDue_; }
  // Draws the progress line again (its times go on while nothing is reported).
  void RedrawProgress();

  // RunView
  void AppendLine(const std::string& line) override;
  void ClearLog() override { lines_.clear(); }
  std::vector<std::string> LogLines() const override { return lines_; }
  void SetProgressMax(int maximum) override { maximum_ = maximum; }
  void SetProgressPosition(int position) override { position_ = position; }
  int ProgressMax() const override { return maximum_; }
  int ProgressPosition() const override { return position_; }
  // The run's progress is complete once its hint comes: the progress line is drawn then.
  void SetProgressHint(const std::string& hint) override;
  void SetCategoryListEnabled(bool) override {}
  void SetTestExportEnabled(bool) override {}
  void SetStartEnabled(bool) override {}
  void ArmResumeTimer(int intervalMs) override;
  std::vector<std::optional<std::string>> SelectedListingUrls() const override {
    return inputs_.selection;
  }
  bool TestExportChecked() const override { return inputs_.testExport; }
  // Logs where the file is; nothing is opened on a command line.
  void ShowResults(const std::filesystem::path& file) override;

  // RunControlView (SetProgressPosition is shared with RunView)
  bool AnyCategorySelected() const override { return !inputs_.selection.empty(); }
  void ShowNoSelectionMessage() override;
  void AppendLogLine(const std::string& line) override { AppendLine(line); }
  void DisableResumeTimer() override { timerDue_.reset(); }

 private:
  const RunInputs inputs_;
  ConsoleOutput& output_;
  std::vector<std::string> lines_;
  int maximum_ = 0;
  int position_ = 0;
  ProgressLine progress_;
  std::function<RunState()> state_;
  const std::optional<std::chrono::milliseconds> resumeInterval_;
  std::optional<std::chrono::steady_clock::time_point> timerDue_;
};

// The progress line's name of a run's state.
std::string_view PhaseName(RunState state);

/*
 * Receives what a run reports and turns it into log lines and a progress line. The maximum and
 * position setters only store figures; SetProgressHint passes them on with the current phase and
 * draws. The resume timer is just a due time that the main loop polls and acts on.
 */
#include "cli/console_run_view.h"

#include <utility>

#include "app/messages.h"
#include "base/log_timestamp.h"
#include "text/log_text.h"

std::string_view PhaseName(RunState state) {
  switch (state) {
    case RunState::Created:
    case RunState::Starting:
      return "подключение";
    case RunState::Listing:
    case RunState::BetweenPhases:
      return "страницы каталога";
    case RunState::ErrorPause:
      return "пауза после ошибки";
    case RunState::Cards:
      return "карточки";
    case RunState::Finishing:
    case RunState::Ended:
      break;
  }
  return "завершение";
}

ConsoleRunView::ConsoleRunView(RunInputs inputs, ConsoleOutput& output,
                               std::optional<std::chrono::milliseconds> resumeInterval)
    : inputs_(std::move(inputs)), output_(output), resumeInterval_(resumeInterval) {}

// The line is kept as well as printed, since LogLines must return what was shown since the last
// ClearLog.
void ConsoleRunView::AppendLine(const std::string& line) {
  lines_.push_back(line);
  output_.LogLine(line);
}

// UpdateProgress ends with the hint, once the bar holds the run's figures.
void ConsoleRunView::SetProgressHint(const std::string&) {
  // Until SetRunState has supplied a source, the phase counts as Created.
  progress_.Update(PhaseName(state_ ? state_() : RunState::Created), position_, maximum_);
  RedrawProgress();
}

void ConsoleRunView::RedrawProgress() {
  if (output_.ProgressShown()) output_.ShowProgress(progress_.Text());
}

void ConsoleRunView::ArmResumeTimer(int intervalMs) {
  // An interval given to the constructor wins over the requested one. Arming again replaces the
  // earlier due time.
  timerDue_ = std::chrono::steady_clock::now() +
              resumeInterval_.value_or(std::chrono::milliseconds(intervalMs));
}

void ConsoleRunView::ShowResults(const std::filesystem::path& file) {
  AppendLine(FormatLogTimestamp() + std::string(messages::kResultsFile) + OneLine(file.string()));
}

void ConsoleRunView::ShowNoSelectionMessage() { output_.Note(messages::kNoCategorySelected); }

#include "scraper/view_front_end.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/log_timestamp.h"
#include "scraper/log_file.h"
#include "scraper/tick_counter.h"
#include "text/log_text.h"

ViewFrontEnd::ViewFrontEnd(RunView& view, std::filesystem::path logDirectory)
    : view_(view), logDirectory_(std::move(logDirectory)) {}

void ViewFrontEnd::AppendLine(const std::string& line) { view_.AppendLine(line); }

RunInputs ViewFrontEnd::ReadInputs() {
  RunInputs inputs;
  inputs.selection = view_.SelectedListingUrls();
  inputs.testExport = view_.TestExportChecked();
  return inputs;
}

void ViewFrontEnd::RunStarted() {
  view_.ClearLog();
  view_.AppendLine(FormatLogTimestamp() + ": Начинаем работу по выгрузке");
  view_.SetCategoryListEnabled(false);
  view_.SetTestExportEnabled(false);
  view_.SetStartEnabled(false);
}

void ViewFrontEnd::RunEnded() {
  const std::filesystem::path file = LogFilePath(logDirectory_, TickCount());
  view_.AppendLine(FormatLogTimestamp() + ": Работа завершена, лог записан в " +
                   OneLine(file.string()));
  if (std::optional<std::string> failure = WriteLogFile(file, view_.LogLines())) {
    view_.AppendLine(FormatLogTimestamp() + ": Не удалось записать лог в " +
                     OneLine(file.string()) + ": " + OneLine(*failure));
  }
  view_.SetTestExportEnabled(true);
  view_.SetCategoryListEnabled(true);
  view_.SetStartEnabled(true);
}

void ViewFrontEnd::UpdateProgress(std::int32_t position, std::int32_t maximum) {
  const int shownMax = std::max<std::int32_t>(maximum, 0);
  view_.SetProgressMax(shownMax);
  view_.SetProgressPosition(std::clamp<std::int32_t>(position, 0, shownMax));
  const int barPosition = view_.ProgressPosition();
  const int barMax = view_.ProgressMax();
  view_.SetProgressHint(std::to_string(barPosition) + " из " + std::to_string(barMax) +
                        ", осталось " + std::to_string(barMax - barPosition));
}

void ViewFrontEnd::StartResumeTimer(std::chrono::milliseconds interval) {
  view_.ArmResumeTimer(static_cast<int>(interval.count()));
}

void ViewFrontEnd::ShowResults(const std::filesystem::path& file) { view_.ShowResults(file); }

#include "scraper/view_front_end.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/log_timestamp.h"
#include "scraper/log_file.h"
#include "scraper/tick_counter.h"
#include "text/log_text.h"

ViewFrontEnd::ViewFrontEnd(RunView& view, std::filesystem::path logDirectory,
                           std::shared_ptr<RunJournal> journal)
    : view_(view), logDirectory_(std::move(logDirectory)), journal_(std::move(journal)) {}

void ViewFrontEnd::Show(const std::string& line) {
  view_.AppendLine(line);
  if (journal_) journal_->LogLine(line);
}

void ViewFrontEnd::AppendLine(const std::string& line) { Show(line); }

RunInputs ViewFrontEnd::ReadInputs() {
  RunInputs inputs;
  inputs.selection = view_.SelectedListingUrls();
  inputs.testExport = view_.TestExportChecked();
  return inputs;
}

void ViewFrontEnd::RunStarted(const std::vector<std::string>& earlierLines) {
  view_.ClearLog();
  for (const std::string& line : earlierLines) view_.AppendLine(line);
  Show(FormatLogTimestamp() + ": Начинаем работу по выгрузке");
  view_.SetCategoryListEnabled(false);
  view_.SetTestExportEnabled(false);
  view_.SetStartEnabled(false);
}

void ViewFrontEnd::RunEnded() {
  Show(SaveLog(LogFilePath(logDirectory_, TickCount())));
  view_.SetTestExportEnabled(true);
  view_.SetCategoryListEnabled(true);
  view_.SetStartEnabled(true);
}

// The log file holds the memo's lines and, last, the end line that says where it is; that
// line reaches the memo only once the file is written. When it cannot be, the memo's end
// line says so instead, with the reason, and claims no file.
std::string ViewFrontEnd::SaveLog(const std::filesystem::path& file) const {
  const std::string stamp = FormatLogTimestamp();
  const std::string path = OneLine(file.string());
  const std::string written = stamp + ": Работа завершена, лог записан в " + path;
  std::vector<std::string> lines = view_.LogLines();
  lines.push_back(written);
  const std::optional<std::string> failure = WriteLogFile(file, lines);
  if (!failure) return written;
  return stamp + ": Работа завершена, не удалось записать лог в " + path + ": " +
         OneLine(*failure);
}

void ViewFrontEnd::UpdateProgress(std::int32_t position, std::int32_t maximum) {
  // Raising a negative maximum to 0 first keeps clamp's upper bound from falling below its lower
  // one, which is undefined. Position 12 of 10 becomes 10; position 5 of -1 becomes 0.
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

// The view logs where the file is (and whether it could not be opened) by itself; those
// lines, the ones it added, go to the journal as well. Once a run, so reading the log
// back costs little.
void ViewFrontEnd::ShowResults(const std::filesystem::path& file) {
  if (!journal_) return view_.ShowResults(file);
  // With 12 lines before and 14 after, the lines at indexes 12 and 13 go to the journal.
  const std::size_t before = view_.LogLines().size();
  view_.ShowResults(file);
  const std::vector<std::string> lines = view_.LogLines();
  for (std::size_t i = before; i < lines.size(); ++i) journal_->LogLine(lines[i]);
}

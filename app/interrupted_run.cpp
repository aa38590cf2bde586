/*
 * Words the question about an interrupted run and closes that run when the user declines to go on.
 * Dismissal ends the run in the journal first, then clears the view and puts the stored lines
 * back, so that the journal's notes and the workbook's messages follow them. Records are written
 * to a workbook only when there are some, and the front end is told of the end last.
 */
#include "app/interrupted_run.h"

#include <chrono>
#include <exception>
#include <memory>

#include "base/log_timestamp.h"
#include "scraper/view_front_end.h"
#include "text/log_text.h"

namespace {

std::string LogLine(const std::string& text) { return FormatLogTimestamp() + ": " + OneLine(text); }

// The records as the card phase of a stopped run leaves them: the workbook written and,
// when it holds a row, shown (the rows before a failing one too).
void WriteRecords(const InterruptedRun& run, const WorkbookFactory& makeWorkbook,
                  RunFrontEnd& frontEnd) {
  const WorkbookLog log = [&frontEnd](const std::string& text) {
    frontEnd.AppendLine(LogLine(text));
  };
  std::unique_ptr<ResultsWorkbook> book = makeWorkbook ? makeWorkbook(log) : nullptr;
  if (!book) return log("Ошибка: файл результатов не создан");
  std::size_t rows = 0;
  try {
    book->Open();
    // The count rises only after WriteRow returns, so a row that throws is not counted: if the
    // third of five fails, rows is 2 and the book is still finished and shown.
    for (const StoredRecord& stored : run.records) book->WriteRow(stored.record), ++rows;
  } catch (const std::exception& error) {
    log(std::string("Ошибка: ") + error.what());
  }
  if (rows > 0) log("Открываем файл с результатами");
  // Finish is also reached after a failure or with no rows; its argument tells which, and an empty
  // path means there is nothing to show.
  const std::filesystem::path file = book->Finish(rows > 0);
  if (!file.empty()) frontEnd.ShowResults(file);
}

}  // namespace

std::string InterruptedRunQuestion(const InterruptedRun& run) {
  const std::string started =
      FormatLogTimestamp(std::chrono::system_clock::to_time_t(run.start.startedAt));
  const std::string collected = run.cardUrls ? std::to_string(run.records.size()) + " из " +
                                                  std::to_string(run.cardUrls->size())
                                            : "0";
  return "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " + collected +
         " карточек.\nПродолжить её?";
}

void DismissInterruptedRun(RunJournal& journal, const InterruptedRun& run, RunView& view,
                           const std::filesystem::path& logDirectory,
                           const WorkbookFactory& makeWorkbook) {
  const JournalNotes notes =
      journal.DismissInterruptedRun(run.id, std::chrono::system_clock::now());
  ViewFrontEnd frontEnd(view, logDirectory);
  view.ClearLog();
  // Stored lines go to the view unchanged, while the notes below get a time stamp from LogLine.
  for (const std::string& line : run.logLines) view.AppendLine(line);
  for (const std::string& note : notes) frontEnd.AppendLine(LogLine(note));
  if (!run.records.empty()) WriteRecords(run, makeWorkbook, frontEnd);
  frontEnd.RunEnded();
}

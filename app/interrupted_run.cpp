#include "app/interrupted_run.h"

#include <chrono>
#include <vector>

#include "base/log_timestamp.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"

std::string InterruptedRunQuestion(const InterruptedRun& run) {
  const std::string started =
      FormatLogTimestamp(std::chrono::system_clock::to_time_t(run.start.startedAt));
  const std::string collected = run.cardUrls ? std::to_string(run.records.size()) + " из " +
                                                  std::to_string(run.cardUrls->size())
                                            : "0";
  return "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " + collected +
         " карточек.\nПродолжить её?";
}

void DismissInterruptedRun(RunJournal& journal, const InterruptedRun& run, RunLog& log,
                           const Dismissal& how) {
  log.SetState(RunState::Finishing);
  log.AddEarlier(run.logLines);
  for (const std::string& note : journal.DismissInterruptedRun(run.id, log.Clock().now())) {
    log.Add(note);
  }
  if (!run.records.empty()) {
    std::vector<ProducerRecord> records;
    records.reserve(run.records.size());
    for (const StoredRecord& stored : run.records) records.push_back(stored.record);
    const WorkbookLog toLog = [&log](const std::string& text) { log.Add(text); };
    const std::filesystem::path file = WriteRecordsWorkbook(records, how.workbook, ResultsUse::Shown, toLog);
    if (!file.empty()) ShowResultsFile(log, file, how.openResults, how.abandon);
  }
  if (!how.abandon.stop_requested()) EndWithLogFile(log, how.logDirectory, how.tick);
  log.SetState(RunState::Ended);
}

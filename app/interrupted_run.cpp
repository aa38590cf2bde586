#include "app/interrupted_run.h"

#include <chrono>
#include <vector>

#include "base/log_timestamp.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"

namespace {

std::string Question(JournalTime startedAt, std::size_t records, std::optional<std::size_t> cards) {
  const std::string started = FormatLogTimestamp(std::chrono::system_clock::to_time_t(startedAt));
  const std::string collected =
      cards ? std::to_string(records) + " из " + std::to_string(*cards) : "0";
  return "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " + collected +
         " карточек.\nПродолжить её?";
}

}  // namespace

std::string InterruptedRunQuestion(const InterruptedRun& run) {
  return Question(run.start.startedAt, run.records.size(),
                  run.cardUrls ? std::optional(run.cardUrls->size()) : std::nullopt);
}

std::string InterruptedRunQuestion(const ClaimedRunOutline& run) {
  return Question(run.startedAt, static_cast<std::size_t>(run.records),
                  run.cards ? std::optional(static_cast<std::size_t>(*run.cards)) : std::nullopt);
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

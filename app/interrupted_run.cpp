#include "app/interrupted_run.h"

#include <chrono>
#include <vector>

#include "base/log_timestamp.h"
#include "text/log_text.h"
#include "text/trim.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"

namespace {

std::string CategoryName(const std::string& url, const std::string& wholeCatalog,
                         const std::vector<CategoryEntry>& entries) {
  for (const CategoryEntry& entry : entries) {
    const bool same = entry.listingUrl == url || (url == wholeCatalog && entry.listingUrl == "0");
    if (same && !TrimControls(entry.label).empty()) return std::string(TrimControls(entry.label));
  }
  return url == wholeCatalog ? "весь каталог" : url;
}

}  // namespace

std::string InterruptedRunQuestion(const InterruptedRun& run,
                                   const std::vector<CategoryEntry>& entries) {
  const std::string started =
      FormatLogTimestamp(std::chrono::system_clock::to_time_t(run.start.startedAt));
  const std::string collected = run.cardUrls ? std::to_string(run.records.size()) + " из " +
                                                  std::to_string(run.cardUrls->size())
                                            : "0";
  std::string names;
  for (const std::string& url : run.start.listingUrls) {
    if (!names.empty()) names += ", ";
    names += OneLine(CategoryName(url, run.start.baseUrl + "/producers", entries));
  }
  const char* heading = run.start.listingUrls.size() == 1 ? "Рубрика: " : "Рубрики: ";
  return "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " + collected +
         " карточек.\n" + heading + names + (run.start.testExport ? " (тестовая выгрузка)" : "") +
         ".\nПродолжить её?";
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

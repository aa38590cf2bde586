/*
 * Words the question whether to continue a run that broke off, and carries out the dismissal of
 * such a run. Both forms of the question reduce their run to the same QuestionFacts, so the
 * wording is the same for a run loaded whole and for its outline. Dismissing goes through the
 * journal first, then writes the records already collected to a workbook, while the log's state
 * moves from Finishing to Ended.
 */
#include "app/interrupted_run.h"

#include <chrono>
#include <optional>
#include <vector>

#include "base/log_timestamp.h"
#include "text/log_text.h"
#include "text/trim.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"

namespace {

// What the question tells of a run, whether loaded whole or by its outline.
struct QuestionFacts {
  JournalTime startedAt;
  std::size_t records = 0;
  std::optional<std::size_t> cards;
  // This and `baseUrl` refer into the caller's run, so the facts must not outlive it.
  const std::vector<std::string>& listingUrls;
  const std::string& baseUrl;
  bool testExport = false;
};

std::string CategoryName(const std::string& url, const std::string& wholeCatalog,
                         const std::vector<CategoryEntry>& entries) {
  for (const CategoryEntry& entry : entries) {
    const bool same = entry.listingUrl == url || (url == wholeCatalog && entry.listingUrl == "0");
    // A matching row whose label is blank after trimming is passed over, and a later match may
    // still give the name.
    if (same && !TrimControls(entry.label).empty()) return std::string(TrimControls(entry.label));
  }
  return url == wholeCatalog ? "весь каталог" : url;
}

std::string Question(const QuestionFacts& run, const std::vector<CategoryEntry>& entries) {
  const std::string started =
      FormatLogTimestamp(std::chrono::system_clock::to_time_t(run.startedAt));
  // Without a known number of cards the text is "0", whatever `records` holds; 12 records of 40
  // cards give "12 из 40".
  const std::string collected =
      run.cards ? std::to_string(run.records) + " из " + std::to_string(*run.cards) : "0";
  std::string names;
  for (const std::string& url : run.listingUrls) {
    if (!names.empty()) names += ", ";
    names += OneLine(CategoryName(url, run.baseUrl + "/producers", entries));
  }
  const char* heading = run.listingUrls.size() == 1 ? "Рубрика: " : "Рубрики: ";
  return "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " + collected +
         " карточек.\n" + heading + names + (run.testExport ? " (тестовая выгрузка)" : "") +
         ".\nПродолжить её?";
}

}  // namespace

std::string InterruptedRunQuestion(const InterruptedRun& run,
                                   const std::vector<CategoryEntry>& entries) {
  return Question({run.start.startedAt, run.records.size(),
                   run.cardUrls ? std::optional(run.cardUrls->size()) : std::nullopt,
                   run.start.listingUrls, run.start.baseUrl, run.start.testExport},
                  entries);
}

std::string InterruptedRunQuestion(const ClaimedRunOutline& run,
                                   const std::vector<CategoryEntry>& entries) {
  return Question({run.startedAt, static_cast<std::size_t>(run.records),
                   run.cards ? std::optional(static_cast<std::size_t>(*run.cards)) : std::nullopt,
                   run.listingUrls, run.baseUrl, run.testExport},
                  entries);
}

void DismissInterruptedRun(RunJournal& journal, const InterruptedRun& run, RunLog& log,
                           const Dismissal& how) {
  log.SetState(RunState::Finishing);
  log.AddEarlier(run.logLines);
  for (const std::string& note : journal.DismissInterruptedRun(run.id, log.Clock().now())) {
    log.Add(note);
  }
  // The records come from `run` in memory and not from the journal, which has already been told to
  // dismiss it; a run without records makes no workbook.
  if (!run.records.empty()) {
    std::vector<ProducerRecord> records;
    records.reserve(run.records.size());
    for (const StoredRecord& stored : run.records) records.push_back(stored.record);
    const WorkbookLog toLog = [&log](const std::string& text) { log.Add(text); };
    const std::filesystem::path file = WriteRecordsWorkbook(records, how.workbook, ResultsUse::Shown, toLog);
    if (!file.empty()) ShowResultsFile(log, file, how.openResults, how.abandon);
  }
  // A stop request skips this step, but the state still becomes Ended.
  if (!how.abandon.stop_requested()) EndWithLogFile(log, how.logDirectory, how.tick);
  log.SetState(RunState::Ended);
}

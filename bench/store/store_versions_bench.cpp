// The results store over repeated runs of one catalog, filled by the journal's own calls
// as a run makes them: per listing page of 20 cards a fetch line and a count line, then
// per card its line ("dd.mm.yyyy hh:mm:ss: <card url>: успешно") committed with its
// record (bench_card_record.h), 300 ms apart; then the comparison with the previous run
// and the end. Prints the file's size after one run and after all runs of an unchanged
// catalog, the time of the end's comparison, of CompareRuns between the last two runs,
// of a run start (which deletes the oldest run and the versions no run refers to), and
// the same for one more run in which every card's phone has changed.
//
// Usage: bench_store_versions [CARDS [RUNS]]   (default 100000 20), in the working
// folder or STORE_BENCH_DIR. The commits wait for the disk (synchronous=FULL): on a real
// disk a run of 100,000 cards takes minutes; the sizes do not depend on the disk.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/store/bench_card_record.h"
#include "bench/store/bench_store_open.h"
#include "store/results_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCardsPerPage = 20;
const std::string kCategory = "https://127.0.0.1:1/producers/milk";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Stamp(JournalTime moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  return text;
}

std::uintmax_t FileBytes(const std::filesystem::path& file) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(file, missing);
  return missing ? 0 : size;
}

struct RunFigures {
  double seconds = 0;         // the whole run
  double comparison = 0;      // CompareWithPreviousRun
  double start = 0;           // RunStarted
  ChangeCounts counts;
};

// One run over `cards` cards, its moments from `moment` on; `phone` is added to each
// card's phone.
RunFigures FillRun(ResultsStore& store, int cards, JournalTime& moment, const std::string& phone) {
  RunFigures figures;
  const Clock::time_point began = Clock::now();
  FailOnNotes(store.RunStarted({{kCategory}, false, "https://127.0.0.1:1", moment, false, {}}));
  figures.start = SecondsSince(began);
  std::vector<std::string> urls;
  for (int page = 0; page * kCardsPerPage < cards; ++page) {
    moment += std::chrono::milliseconds(300);
    store.LogLine(Stamp(moment) + ": " + kCategory + "?page=" + std::to_string(page + 1) + ": успешно");
    for (int card = page * kCardsPerPage; card < cards && card < (page + 1) * kCardsPerPage; ++card)
      urls.push_back(CardRecord(card).cardUrl);
    store.LogLine(Stamp(moment) + ": Найдено " + std::to_string(urls.size()) + " производителей");
    FailOnNotes(store.CommitLines());
  }
  FailOnNotes(store.CardListReady(urls, true));
  for (int card = 0; card < cards; ++card) {
    moment += std::chrono::milliseconds(300);
    ProducerRecord record = CardRecord(card);
    record.phone += phone;
    store.LogLine(Stamp(moment) + ": " + record.cardUrl + ": успешно");
    FailOnNotes(store.RecordFetched(card, record, moment));
  }
  store.LogLine(Stamp(moment) + ": Сбор данных завершен");
  const Clock::time_point comparing = Clock::now();
  const RunComparison comparison = store.CompareWithPreviousRun();
  figures.comparison = SecondsSince(comparing);
  FailOnNotes(comparison.notes);
  if (comparison.previous) figures.counts = comparison.previous->report.counts;
  FailOnNotes(store.RunEnded(RunEnd::Done, moment));
  figures.seconds = SecondsSince(began);
  return figures;
}

void Report(const char* what, int run, const RunFigures& figures) {
  std::printf("%-34s run %2d: %7.1f s, start %6.3f s, comparison %6.3f s "
              "(new %d, gone %d, changed %d)\n",
              what, run, figures.seconds, figures.start, figures.comparison,
              figures.counts.newProducers, figures.counts.goneProducers,
              figures.counts.changedProducers);
}

}  // namespace

int main(int argc, char** argv) {
  const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : kKeptEndedRuns;
  const char* named = std::getenv("STORE_BENCH_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(named != nullptr ? named : ".") / ("bench-versions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "runs.sqlite";
  JournalTime moment = std::chrono::system_clock::now();

  std::uintmax_t oneRun = 0;
  for (int run = 1; run <= runs; ++run) {
    auto store = OpenBenchStore(file);
    Report("unchanged catalog", run, FillRun(*store, cards, moment, ""));
    store.reset();  // folds the write-ahead log into the file
    if (run == 1) oneRun = FileBytes(file);
  }
  const std::uintmax_t allRuns = FileBytes(file);
  std::printf("file after 1 run:   %12ju bytes\n", oneRun);
  std::printf("file after %d runs: %12ju bytes (%.3f x one run)\n", runs, allRuns,
              static_cast<double>(allRuns) / static_cast<double>(oneRun));

  auto store = OpenBenchStore(file);
  const std::vector<RunSummary> stored = *store->ListRuns();
  const std::int64_t last = stored.back().id;
  Clock::time_point began = Clock::now();
  StoreResult<ChangeReport> unchanged = store->CompareRuns(last - 1, last);
  std::printf("CompareRuns, unchanged catalog:      %.3f s, %zu rows\n", SecondsSince(began),
              unchanged ? unchanged->rows.size() : 0);

  Report("every phone changed", runs + 1, FillRun(*store, cards, moment, "0"));
  began = Clock::now();
  StoreResult<ChangeReport> changed = store->CompareRuns(last, last + 1);
  std::printf("CompareRuns, every phone changed:    %.3f s, %zu rows\n", SecondsSince(began),
              changed ? changed->rows.size() : 0);
  store.reset();
  std::printf("file after %d runs: %12ju bytes\n", runs + 1, FileBytes(file));
  std::filesystem::remove_all(folder);
  return 0;
}

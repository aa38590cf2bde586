// The results store as a run uses it: one record committed with its card line per card,
// synchronous=FULL, in a store beside the working folder's other files (a real disk, not
// tmpfs: run it from the folder the program would live in). Google Benchmark's "Time" is
// the wall time of one commit, "CPU" its CPU time, split into user and system time by
// the counters; the others give SQLite's heap at the end, the process's resident memory
// growth and the file's growth per 1,000 records.
//
// Usage: bench_store [Google Benchmark flags]; STORE_BENCH_DIR names another folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/process_usage.h"
#include "bench/store/bench_card_record.h"
#include "store/results_store.h"

namespace {

std::filesystem::path BenchFolder() {
  const char* named = std::getenv("STORE_BENCH_DIR");
  std::filesystem::path folder = named != nullptr ? named : std::filesystem::current_path();
  return folder / ("bench-store-" + std::to_string(::getpid()));
}


struct CpuSplit {
  double userUs = 0;
  double systemUs = 0;
};

CpuSplit ThreadCpu() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  const auto micros = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return {micros(usage.ru_utime), micros(usage.ru_stime)};
}

std::unique_ptr<ResultsStore> OpenOrSkip(const std::filesystem::path& file, benchmark::State& state) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) state.SkipWithError(store.reason().c_str());
  return store ? std::move(*store) : nullptr;
}

// A run with a card list of state.range(0) cards is left interrupted, then continued:
// each iteration commits one card's line and record. The file's growth is measured with
// the write-ahead log folded in (the store closed before and after).
void BM_RecordCommit(benchmark::State& state) {
  const int cards = static_cast<int>(state.range(0));
  const std::filesystem::path folder = BenchFolder();
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "runs.sqlite";
  std::vector<std::string> cardUrls;
  for (int i = 0; i < cards; ++i) cardUrls.push_back(CardRecord(i).cardUrl);
  if (auto store = OpenOrSkip(file, state)) {
    (void)store->RunStarted({{"https://127.0.0.1:1/producers"}, false, "https://127.0.0.1:1",
                             std::chrono::system_clock::now(), false, {}});
    (void)store->CardListReady(cardUrls);
  }
  const std::uintmax_t bytesBefore = std::filesystem::file_size(file);
  int position = 0;
  if (auto store = OpenOrSkip(file, state)) {
    std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
    if (!run || !store->RunContinued(run->id).empty()) state.SkipWithError("no run to continue");
    const long residentBefore = ResidentBytes();
    const CpuSplit cpuBefore = ThreadCpu();
    for (auto _ : state) {
      const std::string& url = cardUrls[static_cast<std::size_t>(position)];
      store->LogLine("18.11.2023 10:00:00: " + url + ": успешно");
      const JournalNotes notes =
          store->RecordFetched(position, CardRecord(position), std::chrono::system_clock::now());
      if (!notes.empty()) state.SkipWithError(notes[0].c_str());
      ++position;
    }
    const CpuSplit cpuAfter = ThreadCpu();
    const double thousands = position / 1000.0;
    state.counters["user_us"] = (cpuAfter.userUs - cpuBefore.userUs) / position;
    state.counters["system_us"] = (cpuAfter.systemUs - cpuBefore.systemUs) / position;
    state.counters["store_heap"] = static_cast<double>(sqlite3_memory_used());
    state.counters["rss_growth_per_1000"] =
        static_cast<double>(ResidentBytes() - residentBefore) / thousands;
    (void)store->RunEnded(RunEnd::Done, std::chrono::system_clock::now());
  }
  state.counters["file_per_1000"] =
      static_cast<double>(std::filesystem::file_size(file) - bytesBefore) / (position / 1000.0);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordCommit)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordCommit)->Arg(10000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The program's run in a child process (resume_test_driver) against the local HTTPS
// catalog server, with the program's results store in a private folder: killed with
// SIGKILL in the card or the listing phase and then continued ("Да") or ended ("Нет"),
// compared with an uninterrupted run of the same selection; a store that cannot be used
// (a read-only folder, a full disk, a damaged or a foreign file); and two instances in one
// folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <thread>

#include "store/results_store.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/run_fixture.h"
#include "tests/scraper/workbook_reader.h"
#include "tests/store/store_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::chrono_literals;

// What a driver printed until its end.
struct Outcome {
  std::vector<std::string> lines;  // the log lines, in order
  std::optional<std::filesystem::path> shown;
  std::string offered;  // "<records> <cards or ->"; empty when nothing was offered
  std::string question;
  bool ended = false;
  std::string unavailable;
};

Outcome ReadToEnd(StoreProcess& driver) {
  Outcome outcome;
  while (std::optional<std::string> line = driver.ReadLine(120s)) {
    const auto rest = [&line](std::size_t prefix) { return line->substr(prefix); };
    if (line->starts_with("line ")) outcome.lines.push_back(rest(5));
    else if (line->starts_with("shown ")) outcome.shown = rest(6);
    else if (line->starts_with("offered ")) outcome.offered = rest(8);
    else if (line->starts_with("question ")) outcome.question = rest(9);
    else if (line->starts_with("unavailable ")) outcome.unavailable = rest(12);
    else if (*line == "end") outcome.ended = true;
  }
  driver.Wait();
  return outcome;
}

std::vector<std::string> RowsOf(const std::optional<std::filesystem::path>& workbook) {
  std::vector<std::string> urls;
  if (!workbook) return urls;
  const ReadWorkbook book = ReadXlsx(*workbook);
  for (int row = 2; book.cells.count("O" + std::to_string(row)) > 0; ++row) {
    urls.push_back(book.cells.at("O" + std::to_string(row)).value);
  }
  return urls;
}

std::size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  const auto contains = [&part](const std::string& line) {
    return line.find(part) != std::string::npos;
  };
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), contains));
}

std::string Card(int index) { return "/producers/maker-0-" + std::to_string(index); }

class ResumeProcess : public testing::Test {
 protected:
  // One category of 7 producers, three to a listing page: its pages come one after the
  // other, so every run of it collects the same card list.
  ResumeProcess() { server.SetPages(CatalogSite(MakeCatalog({7}, 3))); }

  StoreProcess Driver(const std::string& command, const std::filesystem::path& where,
                      const std::vector<std::string>& options = {}) {
    std::vector<std::string> all{RESUME_TEST_DRIVER, command, where.string(), server.BaseUrl(),
                                 results.path().string()};
    all.insert(all.end(), options.begin(), options.end());
    all.push_back(server.Url("/catalog/c0"));
    return StoreProcess(all);
  }

  Outcome RunToEnd(const std::string& command, const std::filesystem::path& where,
                   const std::vector<std::string>& options = {}) {
    StoreProcess driver = Driver(command, where, options);
    return ReadToEnd(driver);
  }

  // The rows of an uninterrupted run in a folder of its own.
  std::vector<std::string> ReferenceRows() {
    TempFolder reference;
    const Outcome outcome = RunToEnd("run", reference.path());
    EXPECT_TRUE(outcome.ended);
    return RowsOf(outcome.shown);
  }

  // A run in `where` killed once it has requested `target`, which stalls the first time.
  void KilledAt(const std::string& target, const std::filesystem::path& where) {
    server.SetFault(target, Fault::Stalls(20s, 1));
    const int before = server.RequestCount(target);
    StoreProcess driver = Driver("run", where);
    ASSERT_TRUE(WaitForMoreRequests(target, before));
    driver.Kill();
  }

  // Polls every 10 ms, at most 60 s, for a request of `target` beyond the first `count`.
  bool WaitForMoreRequests(const std::string& target, int count) const {
    for (int tries = 0; tries < 6000; ++tries) {
      if (server.RequestCount(target) > count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  CatalogTestServer server;
  TempFolder folder{"resume-process"};
  TempFolder results{"resume-results"};
};

struct KillCase {
  const char* name;
  std::string stalled;       // the request in flight when the run is killed
  std::string offered;       // what the next start offers
  std::string collected;     // as the question says it
  std::string command;       // "resume" or "dismiss"
  std::size_t dismissedRows; // rows a dismissal shows
};
void PrintTo(const KillCase& row, std::ostream* out) { *out << row.name; }

class KilledRun : public ResumeProcess, public testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, IsOfferedAndEndsAsTheUninterruptedRun) {
  const KillCase& row = GetParam();
  const std::vector<std::string> reference = ReferenceRows();
  ASSERT_EQ(reference.size(), 7u);
  KilledAt(row.stalled, folder.path());
  EXPECT_TRUE(LogFiles(folder.path()).empty());

  const Outcome next = RunToEnd(row.command, folder.path());
  EXPECT_EQ(next.offered, row.offered);
  const std::string asked = "прервалась: собрано " + row.collected + " карточек. / Рубрик";
  EXPECT_NE(next.question.find(asked), std::string::npos) << next.question;
  EXPECT_TRUE(next.question.ends_with(". / Продолжить её?")) << next.question;
  ASSERT_TRUE(next.ended);
  if (row.command == "resume") {
    EXPECT_EQ(RowsOf(next.shown), reference);
    ASSERT_FALSE(next.lines.empty());
    EXPECT_TRUE(next.lines.front().ends_with(": Начинаем работу по выгрузке"));
    EXPECT_EQ(CountContaining(next.lines, ": Продолжаем прерванную выгрузку"), 1u);
  } else {
    const auto kept = reference.begin() + static_cast<long>(row.dismissedRows);
    EXPECT_EQ(RowsOf(next.shown), std::vector<std::string>(reference.begin(), kept));
  }
  const std::vector<std::filesystem::path> logs = LogFiles(folder.path());
  ASSERT_EQ(logs.size(), 1u);
  std::string bytes;
  for (const std::string& line : next.lines) bytes += line + "\r\n";
  EXPECT_EQ(ReadBytes(logs[0]), bytes);

  EXPECT_EQ(RunToEnd("resume", folder.path()).offered, "") << "offered once only";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledRun,
    testing::Values(
        KillCase{"InTheCardPhaseThenYes", Card(4), "4 7", "4 из 7", "resume", 0},
        KillCase{"InTheListingPhaseThenYes", ListingPageTarget("/catalog/c0", 2), "0 -", "0",
                 "resume", 0},
        KillCase{"InTheCardPhaseThenNo", Card(4), "4 7", "4 из 7", "dismiss", 4}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A store that cannot be used costs the run one line and nothing else.
struct UnusableCase {
  const char* name;
  void (*prepare)(const std::filesystem::path& store);
  std::vector<std::string> options;
  std::string note;  // the line's text after the store's path
  bool leftAsItIs;   // the store file keeps its bytes
};
void PrintTo(const UnusableCase& row, std::ostream* out) { *out << row.name; }

void NoFile(const std::filesystem::path&) {}

void ForeignFile(const std::filesystem::path& store) {
  sqlite3* db = nullptr;
  sqlite3_open(store.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes (text); INSERT INTO notes VALUES ('x')", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
}

void DamagedFile(const std::filesystem::path& store) {
  (void)ResultsStore::Open(store);
  std::string bytes = ReadBytes(store);
  bytes.replace(100, 8, 8, '\xff');
  std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
}

class UnusableStore : public ResumeProcess, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableStore, CostsTheRunOneLine) {
  const UnusableCase& row = GetParam();
  const std::vector<std::string> reference = ReferenceRows();
  const std::filesystem::path store = folder.path() / "runs.sqlite";
  row.prepare(store);
  const std::string before = ReadBytes(store);

  const Outcome outcome = RunToEnd("run", folder.path(), row.options);
  if (!outcome.unavailable.empty()) GTEST_SKIP() << outcome.unavailable;
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(RowsOf(outcome.shown), reference);
  EXPECT_EQ(CountContaining(outcome.lines, ": " + row.note), 1u) << row.note;
  EXPECT_EQ(CountContaining(outcome.lines, store.string()), 1u);
  EXPECT_TRUE(outcome.lines.front().ends_with(": Начинаем работу по выгрузке"));
  // In a read-only folder the log file is not written either, and no line claims it was.
  const std::string& last = outcome.lines.back();
  const bool logWritten = last.find(": Работа завершена, лог записан в ") != std::string::npos;
  EXPECT_TRUE(logWritten ||
              last.find(": Работа завершена, не удалось записать лог в ") != std::string::npos)
      << last;
  if (!logWritten) {
    EXPECT_EQ(CountContaining(outcome.lines, "лог записан"), 0u);
  }
  if (row.leftAsItIs) {
    EXPECT_EQ(ReadBytes(store), before);
  }
}

const std::string kNotSaved = "Результаты не сохраняются в ";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStore,
    testing::Values(
        UnusableCase{"ReadOnlyFolder", NoFile, {"--read-only"}, kNotSaved, false},
        UnusableCase{"FullDisk", NoFile, {"--file-size-limit", "16384"}, kNotSaved, false},
        UnusableCase{"ForeignFile", ForeignFile, {}, kNotSaved, true},
        UnusableCase{"DamagedFile", DamagedFile, {}, "Файл результатов ", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A run that another living instance holds is never offered; each instance keeps its own
// runs, and once the holder is gone its run is offered.
TEST_F(ResumeProcess, ASecondInstanceIsNeverOfferedTheOthersLiveRun) {
  server.SetFault(Card(4), Fault::Stalls(20s, 1));
  StoreProcess first = Driver("run", folder.path());
  ASSERT_TRUE(server.WaitForRequest(Card(4), 60s));

  EXPECT_EQ(RunToEnd("resume", folder.path()).offered, "");
  const Outcome own = RunToEnd("run", folder.path());  // the second instance's own run
  ASSERT_TRUE(own.ended);
  EXPECT_EQ(RowsOf(own.shown).size(), 7u);
  EXPECT_EQ(RunToEnd("resume", folder.path()).offered, "");

  first.Kill();
  StoreProcess holder = Driver("offer", folder.path());
  EXPECT_EQ(holder.ReadLineStartingWith("offered "), "offered 4 7");
  EXPECT_EQ(RunToEnd("resume", folder.path()).offered, "") << "claimed by the holder";
  holder.CloseInput();
  holder.Wait();
  EXPECT_EQ(RunToEnd("resume", folder.path()).offered, "4 7");
}

}  // namespace

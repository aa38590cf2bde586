// The run and its journal, on in-process fake workers and the real results store in a
// private folder: what is durable before each card is requested, how each way of ending
// is stored, the continuation of a run interrupted at different moments compared with an
// uninterrupted run, and a store that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>

#include "store/results_store.h"
#include "tests/scraper/run_fixture.h"
#include "tests/support/fake_workers.h"

namespace {

using namespace std::chrono_literals;

const std::string kBase = "https://catalog.test";

// Two categories, two producers to a listing page: c0 has 3 cards (2 pages), c1 has 4
// (2 pages); 7 cards in all.
Catalog TwoCategories() { return MakeCatalog({3, 4}, 2); }
const std::vector<std::string> kSelection = {"/catalog/c0", "/catalog/c1"};

std::string Card(int category, int index) {
  return "/producers/maker-" + std::to_string(category) + "-" + std::to_string(index);
}
// The card list of the catalog as the listing phase collects it (five workers at once,
// each page collected in the pass that started it): c0 p1, c1 p1, c0 p2, c1 p2.
const std::vector<std::string> kCards = {Card(0, 0), Card(0, 1), Card(1, 0), Card(1, 1),
                                         Card(0, 2), Card(1, 2), Card(1, 3)};

std::string Fetched(const std::string& target) { return kBase + target + ": успешно"; }

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> CardUrlsOf(const std::vector<ProducerRecord>& records) {
  std::vector<std::string> urls;
  for (const ProducerRecord& record : records) urls.push_back(record.cardUrl);
  return urls;
}

std::vector<std::string> Absolute(const std::vector<std::string>& targets) {
  std::vector<std::string> urls;
  for (const std::string& target : targets) urls.push_back(kBase + target);
  return urls;
}

std::shared_ptr<ResultsStore> OpenStore(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) ADD_FAILURE() << "cannot open " << file << ": " << store.reason();
  return store ? std::shared_ptr<ResultsStore>(std::move(*store)) : nullptr;
}

class JournalRun : public RunFixture {
 protected:
  JournalRun() {
    fakes.SetPages(kBase, CatalogSite(TwoCategories()));
    for (const std::string& target : kSelection) view.selection.push_back(kBase + target);
  }

  RunSetup FakeSetup(std::shared_ptr<RunJournal> journal,
                 std::shared_ptr<const InterruptedRun> continued = nullptr) {
    RunSetup setup = WindowSideSetup(std::move(journal));
    setup.baseUrl = kBase;
    setup.workers = fakes.Factory();
    setup.continued = std::move(continued);
    return setup;
  }

  // The view call at which the program quits.
  void AbandonAt(const std::string& text) {
    onRunCall = [text](const std::string& call, TScraper& running) {
      if (call == "AppendLine " + text) running.Abandon();
    };
  }

  // The rows of an uninterrupted run without a store; its log file and rows are not kept.
  std::vector<std::string> ReferenceRows(bool testExport) {
    view.testExport = testExport;
    RunToEnd(FakeSetup(nullptr));
    std::vector<std::string> rows = RowUrls();
    book = std::make_shared<WorkbookRecord>();
    for (const std::filesystem::path& file : LogFiles()) std::filesystem::remove(file);
    return rows;
  }

  std::vector<std::filesystem::path> LogFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder.path())) {
      if (entry.path().filename().string().starts_with("log-")) files.push_back(entry.path());
    }
    return files;
  }

  std::filesystem::path StoreFile() const { return storeFolder.path() / "runs.sqlite"; }

  TempFolder storeFolder{"journal-run"};
  FakeWorkers fakes;
};

// What is stored at the moment each card is requested: every record before it with its
// line, so a kill then loses at most the card in flight.
TEST_F(JournalRun, EachRecordIsDurableWithItsLineBeforeTheNextCardIsRequested) {
  fakes.SetFailure(kBase + Card(1, 0), "ERROR_Internal Server Error");
  std::shared_ptr<ResultsStore> store = OpenStore(StoreFile());
  ASSERT_TRUE(store);
  struct Seen {
    std::string url;
    int records;
    std::string lastLine;
  };
  auto seen = std::make_shared<std::vector<Seen>>();
  RunSetup setup = FakeSetup(store);
  setup.workers = [inner = fakes.Factory(), store, seen](WorkerSetup worker) {
    if (worker.url.find("/producers/") != std::string::npos) {
      auto runs = store->ListRuns();
      auto lines = store->RunLogLines(runs->back().id);
      seen->push_back({worker.url, runs->back().records, lines->empty() ? "" : lines->back()});
    }
    return inner(std::move(worker));
  };
  RunToEnd(std::move(setup));

  ASSERT_EQ(seen->size(), kCards.size());
  const std::vector<std::string> memo = view.LogLines();
  int records = 0;
  for (std::size_t i = 0; i < kCards.size(); ++i) {
    SCOPED_TRACE(kCards[i]);
    EXPECT_EQ((*seen)[i].url, kBase + kCards[i]);
    EXPECT_EQ((*seen)[i].records, records);
    const std::string before = i == 0 ? "Найдено 7 производителей" : kCards[i - 1] + ": ";
    EXPECT_NE((*seen)[i].lastLine.find(before), std::string::npos) << (*seen)[i].lastLine;
    if (kCards[i] != Card(1, 0)) ++records;
  }

  // In the end: the memo line for line (the end line too), the rows, and the end.
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].how, RunEnd::Done);
  EXPECT_EQ(runs[0].cards, 7);
  EXPECT_EQ(*store->RunLogLines(runs[0].id), memo);
  EXPECT_EQ(CardUrlsOf(*store->RunRecords(runs[0].id)), RowUrls());
  EXPECT_EQ(RowUrls().size(), 6u);
  EXPECT_FALSE(store->ClaimInterruptedRun());
}

struct EndCase {
  const char* name;
  std::string stopAt;          // the log text at which the stop request comes
  int refusedRow = 0;          // the workbook refuses this row
  bool listingFails = false;   // every listing page fails
  RunEnd how;
  std::optional<int> cards;
};
void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }

class JournalRunEnd : public JournalRun, public testing::WithParamInterface<EndCase> {};

TEST_P(JournalRunEnd, IsStoredAndNotOffered) {
  const EndCase& row = GetParam();
  if (!row.stopAt.empty()) {
    onRunCall = [&row](const std::string& call, TScraper& running) {
      if (call == "AppendLine " + row.stopAt) running.Terminate();
    };
  }
  book->failWriteRowAt = row.refusedRow;
  if (row.listingFails) {
    for (const std::string& target : kSelection) fakes.SetFailure(kBase + target, "ERROR_x");
  }
  std::shared_ptr<ResultsStore> store = OpenStore(StoreFile());
  ASSERT_TRUE(store);
  RunToEnd(FakeSetup(store));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].how, row.how);
  EXPECT_EQ(runs[0].cards, row.cards);
  EXPECT_EQ(*store->RunLogLines(runs[0].id), view.LogLines());
  store.reset();
  EXPECT_FALSE(OpenStore(StoreFile())->ClaimInterruptedRun());
}

INSTANTIATE_TEST_SUITE_P(
    Table, JournalRunEnd,
    testing::Values(
        EndCase{"StoppedInTheCardPhase", Fetched(Card(0, 1)), 0, false, RunEnd::Stopped, 7},
        EndCase{"StoppedInTheListingPhase", Fetched("/catalog/c0"), 0, false, RunEnd::Stopped,
                std::nullopt},
        EndCase{"FailedByTheWorkbook", "", 2, false, RunEnd::Failed, 7},
        EndCase{"DoneWithoutACard", "", 0, true, RunEnd::Done, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A run interrupted at `abandonAt` (the program quits there), then continued from a new
// store on the same file: the continuation's workbook holds the rows of an uninterrupted
// run of the same selection, in the same order, and its log the earlier lines first.
struct Interruption {
  const char* name;
  std::string abandonAt;                     // the log text at which the program quits
  bool testExport = false;
  std::vector<std::string> failingFirst;     // cards that fail in the interrupted run only
  bool hasCardList = true;
  std::vector<std::string> fetchedAfter;     // the targets the continuation fetches
};
void PrintTo(const Interruption& row, std::ostream* out) { *out << row.name; }

class JournalContinuation : public JournalRun, public testing::WithParamInterface<Interruption> {};

TEST_P(JournalContinuation, GivesTheRowsOfAnUninterruptedRun) {
  const Interruption& row = GetParam();
  const std::vector<std::string> reference = ReferenceRows(row.testExport);

  for (const std::string& target : row.failingFirst) fakes.SetFailure(kBase + target, "ERROR_x");
  AbandonAt(row.abandonAt);
  {
    std::shared_ptr<ResultsStore> first = OpenStore(StoreFile());
    RunToEnd(FakeSetup(first));
  }
  EXPECT_TRUE(LogFiles().empty());
  book = std::make_shared<WorkbookRecord>();
  for (const std::string& target : row.failingFirst) {
    fakes.SetPages(kBase, {{target, CatalogSite(TwoCategories()).at(target)}});
  }

  std::shared_ptr<ResultsStore> store = OpenStore(StoreFile());
  std::optional<InterruptedRun> claimed = store->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->cardUrls.has_value(), row.hasCardList);
  EXPECT_EQ(claimed->start.testExport, row.testExport);
  const std::vector<std::string> earlier = claimed->logLines;
  ASSERT_FALSE(earlier.empty());
  const std::size_t fetchedBefore = fakes.Started().size();
  onRunCall = nullptr;
  view.onCall = nullptr;
  view.testExport = !row.testExport;  // the stored choice counts, not the window's
  RunToEnd(FakeSetup(store, std::make_shared<const InterruptedRun>(std::move(*claimed))));

  EXPECT_EQ(RowUrls(), reference);
  const std::vector<std::string> started = fakes.Started();
  const auto fetchedNow = started.begin() + static_cast<long>(fetchedBefore);
  EXPECT_EQ(std::vector<std::string>(fetchedNow, started.end()), Absolute(row.fetchedAfter));

  // The log: the earlier lines as they were, then the continuation's.
  const std::vector<std::string> memo = view.LogLines();
  ASSERT_GT(memo.size(), earlier.size() + 3);
  const auto memoNow = memo.begin() + static_cast<long>(earlier.size());
  EXPECT_EQ(std::vector<std::string>(memo.begin(), memoNow), earlier);
  const std::vector<std::string> texts = view.Texts();
  EXPECT_EQ(texts[earlier.size()], "Начинаем работу по выгрузке");
  EXPECT_EQ(texts[earlier.size() + 1], "Продолжаем прерванную выгрузку");
  EXPECT_EQ(texts[earlier.size() + 2], "Подключаемся к сайту...");
  const std::vector<std::filesystem::path> logs = LogFiles();
  ASSERT_EQ(logs.size(), 1u);
  std::string bytes;
  for (const std::string& line : memo) bytes += line + "\r\n";
  EXPECT_EQ(ReadBytes(logs[0]), bytes);

  // The store holds the whole run now, ended, and offers nothing.
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 1u);  // the reference run had no store
  EXPECT_EQ(runs.back().how, RunEnd::Done);
  EXPECT_EQ(CardUrlsOf(*store->RunRecords(runs.back().id)), reference);
  EXPECT_EQ(*store->RunLogLines(runs.back().id), memo);
  EXPECT_FALSE(store->ClaimInterruptedRun());
}

INSTANTIATE_TEST_SUITE_P(
    Table, JournalContinuation,
    testing::Values(
        Interruption{"InTheListingPhase", Fetched("/catalog/c0"), false, {}, false,
                     {"/catalog/c0", "/catalog/c1", ListingPageTarget("/catalog/c0", 2),
                      ListingPageTarget("/catalog/c1", 2), Card(0, 0), Card(0, 1), Card(1, 0),
                      Card(1, 1), Card(0, 2), Card(1, 2), Card(1, 3)}},
        Interruption{"InTheCardPhase", Fetched(Card(1, 1)), false, {}, true,
                     {Card(1, 1), Card(0, 2), Card(1, 2), Card(1, 3)}},
        Interruption{"AfterACardThatFailed", Fetched(Card(0, 2)), false, {Card(0, 1)}, true,
                     {Card(0, 1), Card(0, 2), Card(1, 2), Card(1, 3)}},
        Interruption{"AfterTheLastRecord", "Сбор данных завершен", false, {}, true, {}},
        Interruption{"WithTestExport", Fetched(Card(1, 0)), true, {}, true,
                     {Card(1, 0), Card(1, 1), Card(0, 2)}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A store that cannot be opened: the run goes exactly as without one, with one line more
// right after its start line.
TEST_F(JournalRun, AStoreThatCannotBeOpenedCostsTheRunOneLine) {
  RunToEnd(FakeSetup(nullptr));
  std::vector<std::string> without = view.Texts();
  const std::vector<std::string> rowsWithout = RowUrls();
  book = std::make_shared<WorkbookRecord>();

  std::ofstream(storeFolder.path() / "plain-file") << "x";
  const std::filesystem::path file = storeFolder.path() / "plain-file" / "runs.sqlite";
  RunToEnd(FakeSetup(OpenRunJournal(file)));

  std::vector<std::string> with = view.Texts();
  ASSERT_EQ(with.size(), without.size() + 1);
  EXPECT_EQ(with[1].rfind("Результаты не сохраняются в " + file.string() + ": ", 0), 0u) << with[1];
  with.erase(with.begin() + 1);
  with.back() = with.back().substr(0, with.back().find(" в ") + 3);
  without.back() = without.back().substr(0, without.back().find(" в ") + 3);
  EXPECT_EQ(with, without);
  EXPECT_EQ(RowUrls(), rowsWithout);
}

}  // namespace

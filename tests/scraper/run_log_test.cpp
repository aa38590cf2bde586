// The run's log: lines stamped once by its clock and kept on one line, the journal fed in
// log order from the moment it is given (with the lines before, but not a continued run's
// stored ones) until the run lets go of it, and the watcher woken once for whatever came
// until it reads the news.
#include "scraper/run_log.h"
#include "scraper/run_ending.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "store/results_store.h"
#include "tests/store/store_samples.h"
#include "tests/support/temp_folder.h"

namespace {

RunClock FixedClock() {
  RunClock clock;
  clock.now = [] { return store_test::At(0); };
  return clock;
}

TEST(RunLog, StampsEachLineOnceByItsClockOnOneLine) {
  RunLog log(FixedClock());
  const std::string stamp = FixedClock().Stamp();
  EXPECT_EQ(log.AddLine("один\nдва\tтри"), 0u);
  log.Add("второй");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{stamp + ": один два три", stamp + ": второй"}));
  EXPECT_EQ(log.Lines(1), std::vector<std::string>{stamp + ": один два три"});
  EXPECT_EQ(log.Lines(5).size(), 2u);
}

TEST(RunLog, FeedsTheJournalInLogOrderFromWhenItIsGivenUntilItIsLeft) {
  const TempFolder folder("run-log");
  std::shared_ptr<ResultsStore> store = std::move(*ResultsStore::Open(folder.path() / "runs.sqlite"));
  ASSERT_TRUE(store->RunStarted(store_test::SampleStart()).empty());
  RunLog log;
  log.AddEarlier({"01.01.2024 10:00:00: stored before"});
  log.Add("the start line");
  log.FeedJournal(store);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 50; ++i) log.Add("line " + std::to_string(t) + "-" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  log.LeaveJournal();
  log.Add("after the run");
  ASSERT_TRUE(store->CommitLines().empty());

  const std::vector<std::string> lines = log.Lines();
  const std::vector<std::string> stored = *store->RunLogLines(store->ListRuns()->at(0).id);
  EXPECT_EQ(stored, std::vector<std::string>(lines.begin() + 1, lines.end() - 1));
}

TEST(RunLog, WakesItsWatcherOnceUntilTheNewsAreRead) {
  RunLog log;
  std::atomic<int> wakes = 0;
  log.Add("before the watcher");
  log.Watch([&wakes] { ++wakes; });
  EXPECT_EQ(wakes, 1) << "a new watcher learns at once of what is there";
  log.Add("a");
  log.SetProgress({1, 3});
  log.SetState(RunState::Cards);
  EXPECT_EQ(wakes, 1);

  RunLogNews news = log.News(0);
  EXPECT_EQ(news.firstLine, 0u);
  ASSERT_EQ(news.lines.size(), 2u);
  EXPECT_TRUE(news.lines[1].ends_with(": a"));
  EXPECT_EQ(news.progress, (RunProgress{1, 3}));
  EXPECT_EQ(news.state, RunState::Cards);
  EXPECT_FALSE(news.resultsFile);

  log.SetResultsFile("results.xlsx");
  EXPECT_EQ(wakes, 2);
  log.Add("b");
  news = log.News(2);
  EXPECT_EQ(news.firstLine, 2u);
  ASSERT_EQ(news.lines.size(), 1u);
  EXPECT_EQ(news.resultsFile, std::filesystem::path("results.xlsx"));
  EXPECT_EQ(log.News(99).firstLine, 3u);

  log.Watch(nullptr);
  log.Add("unwatched");
  EXPECT_EQ(wakes, 2);
}

// A watcher that reads lines and progress on its own schedule is woken for a new state or
// results file only, until it reads with WakeOn::Anything again; a new watcher starts so.
TEST(RunLog, WakesAWatcherOfStateOrResultsForThoseOnly) {
  RunLog log;
  std::atomic<int> wakes = 0;
  log.Watch([&wakes] { ++wakes; });
  log.News(0, RunLog::WakeOn::StateOrResults);
  log.Add("a");
  log.SetProgress({1, 3});
  EXPECT_EQ(wakes, 1);
  log.SetState(RunState::Cards);
  EXPECT_EQ(wakes, 2);
  log.News(1, RunLog::WakeOn::StateOrResults);
  log.SetResultsFile("results.xlsx");
  EXPECT_EQ(wakes, 3);

  const RunLogNews news = log.News(0, RunLog::WakeOn::Anything);
  EXPECT_EQ(news.lines.size(), 1u);
  log.Add("b");
  EXPECT_EQ(wakes, 4);

  log.News(0, RunLog::WakeOn::StateOrResults);
  log.Watch([&wakes] { ++wakes; });
  log.News(0);
  log.Add("c");
  EXPECT_EQ(wakes, 6) << "the new watcher is woken at once and then for a line";
}

}  // namespace

namespace {

// A path with control characters still gives one line each, with blanks for them; the
// opener's failure adds the line that asks the user to open the file.
TEST(RunEnding, ResultsLinesNameTheFileOnOneLineAndTellAFailedOpener) {
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    RunLog log;
    const std::filesystem::path file = "folder/new\nline\ttab\x1B.xlsx";
    ShowResultsFile(log, file, [opens](const std::filesystem::path&, std::stop_token) {
      return opens;
    }, {});
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), opens ? 1u : 2u);
    EXPECT_TRUE(lines[0].ends_with(": Файл с результатами: folder/new line tab .xlsx")) << lines[0];
    if (!opens) {
      EXPECT_TRUE(lines[1].ends_with(
          ": Не удалось открыть файл с результатами, откройте его сами: folder/new line tab .xlsx"));
    }
    EXPECT_EQ(log.News(0).resultsFile, file);
  }
}

}  // namespace

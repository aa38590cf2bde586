// The command line with the results store: a run that a second signal or SIGKILL ended is
// left interrupted and resume finishes it, with the rows an uninterrupted run gives; a
// store resume cannot use says why; --new-only writes only the producers no earlier ended
// run recorded, across two runs of a site that gained producers.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/results_store.h"
#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kCardLoaded = "/producers/maker-0-";

class CliResume : public CliTest, public testing::WithParamInterface<int> {};

// One category, whose pages come one after the other, so its card list has one order:
// the rows of an uninterrupted run are the rows the continuation must give, into the
// --output the run was started with unless another is named.
TEST_P(CliResume, FinishesARunLeftInterruptedWithTheRowsOfAnUninterruptedOne) {
  const int signal = GetParam();
  Serve(MakeCatalog({12}, 4));
  ASSERT_EQ(Run({"run", "--output", "whole.csv", "0"}), 0) << Last().Errors();
  const auto whole = DataRows(cwd / "whole.csv");
  ASSERT_EQ(whole.size(), 12u);

  const auto process = Start({"run", "--output", "cut.csv", "0"});
  ASSERT_TRUE(process->WaitForOutput(kCardLoaded, 3, kRunBound)) << process->Output();
  if (signal == SIGKILL) {
    process->Signal(SIGKILL);
    ASSERT_EQ(process->Wait(kRunBound), 128 + SIGKILL);
  } else {
    process->Signal(SIGTERM);
    process->Signal(SIGINT);
    ASSERT_EQ(process->Wait(kRunBound), 3) << process->Errors();
  }
  EXPECT_FALSE(fs::exists(cwd / "cut.csv"));
  const std::vector<fs::path> logsBefore = LogFiles(dir);
  ASSERT_EQ(Run({"runs"}), 0);
  EXPECT_NE(Last().Output().find("\tпрервана\t"), std::string::npos) << Last().Output();

  const bool named = signal != SIGKILL;
  ASSERT_EQ(Run(named ? std::vector<std::string>{"resume", "--output", "resumed.csv"}
                      : std::vector<std::string>{"resume"}),
            0)
      << Last().Errors();
  EXPECT_NE(Last().Errors().find("прервалась: собрано "), std::string::npos) << Last().Errors();
  EXPECT_NE(Last().Errors().find("cli: Рубрика: Категория 0.\n"), std::string::npos)
      << Last().Errors();
  EXPECT_NE(Last().Output().find(": Продолжаем прерванную выгрузку"), std::string::npos);
  EXPECT_EQ(DataRows(cwd / (named ? "resumed.csv" : "cut.csv")), whole);
  EXPECT_EQ(fs::exists(cwd / "cut.csv"), !named);
  std::vector<fs::path> added;
  for (const fs::path& file : LogFiles(dir))
    if (std::find(logsBefore.begin(), logsBefore.end(), file) == logsBefore.end())
      added.push_back(file);
  ASSERT_EQ(added.size(), 1u);
  // The log file holds the interrupted run's lines and then the continuation's.
  const std::string log = ReadFile(added[0]);
  EXPECT_EQ(Occurrences(log, ": Начинаем работу по выгрузке"), 2) << log;
  EXPECT_EQ(RowsLoaded(log).size(), 12u) << log;

  EXPECT_EQ(Run({"resume", "--output", "again.csv"}), 2);  // nothing left to continue
  EXPECT_NE(Last().Errors().find("Нет прерванной выгрузки"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, CliResume, testing::Values(SIGINT, SIGKILL),
                         [](const testing::TestParamInfo<int>& test) {
                           return test.param == SIGKILL ? std::string("Sigkill")
                                                        : std::string("SecondSignal");
                         });

class CliResumeRefusal : public CliTest {};

// A store that resume cannot use is named with its own reason, not taken for one without
// an interrupted run: here the folder of a store that holds one is mounted read-only for
// the program's process alone.
TEST_F(CliResumeRefusal, AReadOnlyStoreSaysItIsReadOnly) {
  {
    StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(dir / "runs.sqlite");
    ASSERT_TRUE(store) << store.reason();
    (void)(*store)->RunStarted({{server.Url("/catalog/c0")}, false, server.BaseUrl(), {}, {}});
  }
  program = "/usr/bin/unshare";
  const std::string readOnly =
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"";
  const int status = Run({"--mount", "--propagation", "private", "/bin/sh", "-c", readOnly, "sh",
                          dir.string(), PRODUCER_SCRAPER_CLI, "--dir", dir.string(), "resume",
                          "--output", "resumed.csv"});
  if (status != 2 && Last().Errors().find("mount") != std::string::npos)
    GTEST_SKIP() << "no private read-only mount here: " << Last().Errors();
  EXPECT_EQ(status, 2) << Last().Errors();
  EXPECT_EQ(Last().Errors(), "producer-scraper-cli: Не удалось открыть «" +
                                 (dir / "runs.sqlite").string() + "»: " + std::strerror(EROFS) +
                                 "\n");
  EXPECT_TRUE(server.Requests().empty());
}

class CliNewOnly : public CliTest {};

TEST_F(CliNewOnly, WritesOnlyTheProducersNoEarlierRunRecorded) {
  Catalog catalog = MakeCatalog({4}, 3);
  Serve(catalog);
  ASSERT_EQ(Run({"run", "--new-only", "--output", "first.csv", "0"}), 0) << Last().Errors();
  EXPECT_EQ(DataRows(cwd / "first.csv").size(), 4u);  // no run before: every one is new

  // The site gains two producers, one of them before the others in the listing.
  std::vector<ProducerCard>& producers = catalog.categories[0].producers;
  producers.insert(producers.begin(), Producer(0, 10));
  producers.push_back(Producer(0, 11));
  Serve(catalog);
  ASSERT_EQ(Run({"run", "--new-only", "--output", "second.csv", "0"}), 0) << Last().Errors();
  const auto byUrl = RowsByUrl();
  const std::vector<std::vector<std::string>> gained = {
      byUrl.at(server.Url("/producers/maker-0-10")), byUrl.at(server.Url("/producers/maker-0-11"))};
  EXPECT_EQ(DataRows(cwd / "second.csv"), gained);
  EXPECT_NE(Last().Output().find(": Новых производителей в файле с результатами: 2 из 6"),
            std::string::npos)
      << Last().Output();

  // Every card is stored all the same: a third run finds nothing new, and a plain run
  // writes them all.
  ASSERT_EQ(Run({"run", "--new-only", "--output", "third.csv", "0"}), 0) << Last().Errors();
  EXPECT_TRUE(DataRows(cwd / "third.csv").empty());
  EXPECT_EQ(ReadCsv(cwd / "third.csv").rows.size(), 1u);  // the header
  ASSERT_EQ(Run({"run", "--output", "all.csv", "0"}), 0) << Last().Errors();
  EXPECT_EQ(DataRows(cwd / "all.csv").size(), 6u);
}

}  // namespace

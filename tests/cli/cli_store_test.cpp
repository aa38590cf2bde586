// The command line on the results store: runs lists the stored runs, export writes one
// run's records into a workbook or CSV file, in card-list order. The runs are stored here
// through the journal's own calls, as a run reports them.
#include <gtest/gtest.h>

#include <regex>

#include "store/results_store.h"
#include "tests/cli/cli_test_support.h"
#include "tests/store/store_samples.h"

namespace fs = std::filesystem;
using namespace store_test;

namespace {

std::vector<std::string> Fields(const ProducerRecord& record) {
  std::vector<std::string> fields;
  for (const std::string* field : record.Columns()) fields.push_back(*field);
  return fields;
}

class CliStore : public CliTest {
 protected:
  // Run 1 ended with the records of cards 2 and 0 of three; run 2 was left interrupted.
  void StoreTwoRuns() {
    StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(dir / "runs.sqlite");
    ASSERT_TRUE(store) << store.reason();
    ResultsStore& runs = **store;
    (void)runs.RunStarted(SampleStart(0));
    (void)runs.CardListReady(CardUrls(3));
    (void)runs.RecordFetched(2, SampleRecord(2), At(5));
    (void)runs.RecordFetched(0, SampleRecord(0), At(6));
    (void)runs.RunEnded(RunEnd::Done, At(7));
    (void)runs.RunStarted(SampleStart(100));
  }
};

TEST_F(CliStore, RunsListsTheStoredRunsWithoutMakingAStore) {
  // No store yet: said once on standard error, nothing listed.
  ASSERT_EQ(Run({"runs"}), 0) << Last().Errors();
  EXPECT_EQ(Last().Output(), "");
  EXPECT_EQ(Last().Errors(), "producer-scraper-cli: Сохранённых выгрузок нет: нет файла «" +
                                 (dir / "runs.sqlite").string() + "»\n");
  EXPECT_FALSE(fs::exists(dir / "runs.sqlite"));

  StoreTwoRuns();
  ASSERT_EQ(Run({"runs"}), 0) << Last().Errors();
  const std::vector<std::string> lines = Lines(Last().Output());
  ASSERT_EQ(lines.size(), 3u) << Last().Output();
  EXPECT_EQ(lines[0], "номер\tначало\tконец\tкак закончилась\tзаписей\tкарточек");
  const std::string moment = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
  EXPECT_TRUE(
      std::regex_match(lines[1], std::regex("1\t" + moment + "\t" + moment + "\tзавершена\t2\t3")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("2\t" + moment + "\t-\tпрервана\t0\t-")))
      << lines[2];
}

TEST_F(CliStore, ExportWritesARunsRecordsInCardListOrder) {
  StoreTwoRuns();
  const std::vector<std::vector<std::string>> expected = {Fields(SampleRecord(0)),
                                                          Fields(SampleRecord(2))};
  ASSERT_EQ(Run({"export", "1", "--output", "run1.csv"}), 0) << Last().Errors();
  const ReadCsvFile csv = ReadCsv(cwd / "run1.csv");
  ASSERT_EQ(csv.rows.size(), 3u);
  EXPECT_EQ(std::vector(csv.rows.begin() + 1, csv.rows.end()), expected);

  ASSERT_EQ(Run({"export", "1", "--output", "run1.xlsx"}), 0) << Last().Errors();
  const ReadWorkbook book = ReadXlsx(cwd / "run1.xlsx");
  EXPECT_EQ(book.cells.at("A1").value, "Раздел");
  EXPECT_EQ(book.cells.at("F2").value, SampleRecord(0).name);
  EXPECT_EQ(book.cells.at("I3").value, SampleRecord(2).inn);
  EXPECT_EQ(book.cells.count("A4"), 0u);

  EXPECT_EQ(Run({"export", "9", "--output", "run9.csv"}), 2);
  EXPECT_NE(Last().Errors().find("Нет выгрузки 9 в «"), std::string::npos) << Last().Errors();
  EXPECT_EQ(Occurrences(Last().Errors(), "выгрузки 9"), 1) << Last().Errors();  // said once
  EXPECT_FALSE(fs::exists(cwd / "run9.csv"));
  EXPECT_EQ(Run({"export", "1", "--output", "run1.csv"}), 2);
  EXPECT_NE(Last().Errors().find("уже есть"), std::string::npos) << Last().Errors();
  EXPECT_EQ(ReadCsv(cwd / "run1.csv").rows.size(), 3u);
  EXPECT_EQ(Run({"export", "1"}), 2);  // --output is required
}

}  // namespace

namespace {

TEST_F(CliStore, ForgetDeletesOneRunUnlessAnotherInstanceHoldsIt) {
  StoreTwoRuns();
  {
    StoreResult<std::unique_ptr<ResultsStore>> holder = ResultsStore::Open(dir / "runs.sqlite");
    ASSERT_TRUE(holder && (*holder)->ClaimInterruptedRun());
    EXPECT_EQ(Run({"forget", "2"}), 2);
    EXPECT_EQ(Last().Errors(), "producer-scraper-cli: Выгрузка 2 не удалена: выгрузку ведёт другой "
                               "экземпляр программы\n");
  }
  ASSERT_EQ(Run({"forget", "1"}), 0) << Last().Errors();
  EXPECT_EQ(Last().Output(), "Выгрузка 1 удалена\n");
  ASSERT_EQ(Run({"runs"}), 0) << Last().Errors();
  const std::vector<std::string> lines = Lines(Last().Output());
  ASSERT_EQ(lines.size(), 2u) << Last().Output();
  EXPECT_EQ(lines[1].substr(0, 2), "2\t");
  EXPECT_EQ(Run({"forget", "1"}), 2);
  EXPECT_NE(Last().Errors().find("нет выгрузки 1"), std::string::npos) << Last().Errors();
  EXPECT_EQ(Run({"forget", "x"}), 2);
}

}  // namespace

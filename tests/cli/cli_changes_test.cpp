// The changes command on a store filled through the journal's own calls: the report of
// the newest ended run against its previous comparable run as tab-separated lines, a CSV
// file of the change rows or the run's workbook with the sheet «Изменения», and status 2
// with a message for what it cannot compare.
#include <gtest/gtest.h>

#include "scraper/change_report.h"
#include "store/results_store.h"
#include "tests/cli/cli_test_support.h"
#include "tests/store/store_samples.h"

namespace fs = std::filesystem;
using namespace store_test;

namespace {

// Checks the changes command from end to end: StoreRuns writes four runs into the results store,
// then Run starts the command, and its two output streams, its files and its status are compared
// with fixed expectations. ExpectedRows is shared by the CSV and workbook checks, while the
// printed form is spelled out separately because it escapes control characters. This one category
// goes into every stored run, so the runs differ only in test flag, cards, times and how they
// ended.
const std::string kMilk = "https://127.0.0.1:1/producers/milk";

// Keeps card 1's URL, so the card counts as changed and not as one gone and one new. The tab and
// line break in the description would split a tab-separated row if they were printed raw.
ProducerRecord EditedCard1() {
  ProducerRecord record = SampleRecord(1);
  record.phone = "+7 999";
  record.description = "сыры\tи\nтворог";
  return record;
}

class CliChanges : public CliTest {
 protected:
  // 1 a test export; 2 cards 0, 1, 2; 3 cards 0, 1 (edited), 3; 4 left interrupted.
  void StoreRuns() {
    // The store handle is local, so it is released when StoreRuns returns, before a test starts
    // the command on the same file.
    StoreResult<std::unique_ptr<ResultsStore>> opened = ResultsStore::Open(dir / "runs.sqlite");
    ASSERT_TRUE(opened) << opened.reason();
    ResultsStore& store = **opened;
    // Starts a run and records its cards but leaves ending it to the caller, which is what lets
    // run 4 stay open. Each record's index is its position in the URL list passed just before.
    const auto run = [&](bool test, const std::vector<ProducerRecord>& records, int seconds) {
      EXPECT_TRUE(store.RunStarted({{kMilk}, test, "https://127.0.0.1:1", At(seconds)}).empty());
      std::vector<std::string> urls;
      for (const ProducerRecord& record : records) urls.push_back(record.cardUrl);
      EXPECT_TRUE(store.CardListReady(urls, true).empty());
      for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(store.RecordFetched(static_cast<int>(i), records[i], At(seconds + 1)).empty());
    };
    run(true, {SampleRecord(0)}, 0);
    (void)store.RunEnded(RunEnd::Done, At(10));
    run(false, {SampleRecord(0), SampleRecord(1), SampleRecord(2)}, 100);
    (void)store.RunEnded(RunEnd::Done, At(110));
    // Ended as Stopped, not Done: the tests expect such a run to count as ended and to be the
    // default one reported.
    run(false, {SampleRecord(0), EditedCard1(), SampleRecord(3)}, 200);
    (void)store.RunEnded(RunEnd::Stopped, At(210));
    run(false, {SampleRecord(4)}, 300);
  }

  // Rows go new, gone, changed, with one row for each changed field, so card 1 takes two. Values
  // are raw here, as the CSV file and the sheet hold them.
  static std::vector<std::vector<std::string>> ExpectedRows() {
    return {{"Изменение", "Карточка на сайте", "Название", "Поле", "Было", "Стало"},
            {"новый", CardUrl(3), SampleRecord(3).name, "", "", ""},
            {"пропал", CardUrl(2), SampleRecord(2).name, "", "", ""},
            {"изменён", CardUrl(1), SampleRecord(1).name, "Описание", SampleRecord(1).description,
             "сыры\tи\nтворог"},
            {"изменён", CardUrl(1), SampleRecord(1).name, "Телефон", SampleRecord(1).phone, "+7 999"}};
  }
};

TEST_F(CliChanges, PrintsTheNewestEndedRunAgainstItsPreviousComparableRun) {
  StoreRuns();
  ASSERT_EQ(Run({"changes"}), 0) << Last().Errors();
  const std::string url1 = CardUrl(1);
  const std::string name1 = SampleRecord(1).name;
  // Here the tab and line break come out as the two-character sequences \t and \n, keeping each
  // change on one line with six fields.
  EXPECT_EQ(Lines(Last().Output()),
            (std::vector<std::string>{
                "Изменение\tКарточка на сайте\tНазвание\tПоле\tБыло\tСтало",
                "новый\t" + CardUrl(3) + "\t" + SampleRecord(3).name + "\t\t\t",
                "пропал\t" + CardUrl(2) + "\t" + SampleRecord(2).name + "\t\t\t",
                "изменён\t" + url1 + "\t" + name1 + "\tОписание\t" + SampleRecord(1).description +
                    "\tсыры\\tи\\nтворог",
                "изменён\t" + url1 + "\t" + name1 + "\tТелефон\t" + SampleRecord(1).phone +
                    "\t+7 999"}));
  // The summary goes to standard error, leaving only the table on standard output.
  EXPECT_NE(Last().Errors().find("Выгрузка 3 по сравнению с выгрузкой 2 от "), std::string::npos)
      << Last().Errors();
  // Counts cards, not rows: card 1 has two changed fields but adds one.
  EXPECT_NE(Last().Errors().find(": новых 1, пропало 1, изменилось 1"), std::string::npos)
      << Last().Errors();

  ASSERT_EQ(Run({"changes", "3", "--since", "3"}), 0) << Last().Errors();
  EXPECT_EQ(Lines(Last().Output()).size(), 1u);  // the header: a run has no changes to itself
}

TEST_F(CliChanges, WritesTheChangeRowsAsCsvOrTheRunsWorkbookWithTheChangesSheet) {
  StoreRuns();
  ASSERT_EQ(Run({"changes", "3", "--since", "2", "--output", "changes.csv"}), 0) << Last().Errors();
  EXPECT_NE(Last().Output().find("файл: " + (cwd / "changes.csv").string()), std::string::npos)
      << Last().Output();
  const ReadCsvFile csv = ReadCsv(cwd / "changes.csv");
  EXPECT_TRUE(csv.byteOrderMark);
  EXPECT_TRUE(csv.canonical);
  EXPECT_EQ(csv.rows, ExpectedRows());

  ASSERT_EQ(Run({"changes", "--output", "changes.xlsx"}), 0) << Last().Errors();
  const ReadWorkbook book = ReadXlsx(cwd / "changes.xlsx");
  EXPECT_EQ(book.cells.at("F2").value, SampleRecord(0).name);  // run 3's records first
  EXPECT_EQ(book.cells.at("K3").value, "+7 999");
  // Row 1 is the header and rows 2 to 4 hold run 3's three records, so row 5 must not exist.
  EXPECT_EQ(book.cells.count("A5"), 0u);
  ASSERT_EQ(book.laterSheets.size(), 1u);
  const ReadSheet& changes = book.laterSheets[0];
  EXPECT_EQ(changes.title, "Изменения");
  const std::vector<std::vector<std::string>> rows = ExpectedRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      // Builds the cell name from zero-based indexes: row 3, column 5 gives "F4", the new
      // description. A single letter is enough for six columns.
      const std::string reference = std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
      const auto cell = changes.cells.find(reference);
      // An absent cell reads as "", so the empty fields of new and gone cards match whether or not
      // the sheet stores them.
      EXPECT_EQ(cell == changes.cells.end() ? "" : cell->second.value, rows[row][column]) << reference;
    }
  }
}

TEST_F(CliChanges, RefusesWhatItCannotCompareWithStatusTwo) {
  // Has to run before StoreRuns, while there are no saved runs yet.
  EXPECT_EQ(Run({"changes"}), 2);
  EXPECT_NE(Last().Errors().find("Сохранённых выгрузок нет"), std::string::npos) << Last().Errors();
  StoreRuns();
  std::ofstream(cwd / "taken.csv") << "keep";
  // Run 2 has only the test export before it, which is not comparable, and run 9 was never stored,
  // whether named as the run or as the one to compare with.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"changes", "1"}, "Выгрузку 1 не с чем сравнить"},
      {{"changes", "2"}, "Выгрузку 2 не с чем сравнить"},
      {{"changes", "9"}, "Нет выгрузки 9"},
      {{"changes", "3", "--since", "9"}, "Нет выгрузки 9"},
      {{"changes", "--output", "taken.csv"}, "уже есть"},
      {{"changes", "--output", "changes.txt"}, ".xlsx или .csv"},
      {{"changes", "0"}, "больше 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_NE(Last().Errors().find(c.message), std::string::npos) << Last().Errors();
    EXPECT_EQ(Last().Output(), "");
  }
  // The refused --output must leave the existing file's content as it was.
  EXPECT_EQ(ReadFile(cwd / "taken.csv"), "keep");
  EXPECT_FALSE(fs::exists(cwd / "changes.txt"));
}

}  // namespace

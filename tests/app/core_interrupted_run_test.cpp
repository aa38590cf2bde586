// The program side of an interrupted run, on the real results store in a private folder:
// the question, what "Нет" leaves behind, and the program's journal that opens the store
// only when first needed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/interrupted_run.h"
#include "app/program_journal.h"
#include "base/log_timestamp.h"
#include "store/results_store.h"
#include "tests/scraper/run_test_view.h"
#include "tests/store/store_samples.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

using store_test::At;
using store_test::CardLine;
using store_test::CardUrls;
using store_test::SampleRecord;
using store_test::SampleStart;

// Builds interrupted runs and checks what the program makes of them. The question tests fill an
// InterruptedRun by hand and compare the text of InterruptedRunQuestion. The dismissal tests write
// a run into a store file, let that store go with the run still open, then open the file again,
// claim the run and pass it to DismissInterruptedRun. Its effects are read from the recorded
// workbook, the run log, the log file and the store. The journal tests check when ProgramJournal
// creates its file and what a run gets when the file cannot be opened.
struct QuestionCase {
  const char* name;
  // Empty means that the run ended before its card list came. That differs from a list with no
  // records yet: the question then says "0" instead of "0 из 3".
  std::optional<int> cards;
  int records;
  std::string collected;
};
void PrintTo(const QuestionCase& row, std::ostream* out) { *out << row.name; }

class Question : public testing::TestWithParam<QuestionCase> {};

TEST_P(Question, NamesTheStartAndWhatWasCollected) {
  InterruptedRun run;
  run.start = SampleStart(90);
  if (GetParam().cards) run.cardUrls = CardUrls(*GetParam().cards);
  for (int i = 0; i < GetParam().records; ++i) run.records.push_back({i, SampleRecord(i), At(i)});
  // The expected time goes through the same formatter as the log, so the test does not fix the
  // format itself.
  const std::string started = FormatLogTimestamp(std::chrono::system_clock::to_time_t(At(90)));
  // One entry covers two cases: the milk label loses its leading blanks ("  Молоко" becomes
  // "Молоко"), and bread, which no entry names, is shown by its URL.
  EXPECT_EQ(InterruptedRunQuestion(run, {{"  Молоко", "https://127.0.0.1:1/producers/milk"}}),
            "Предыдущая выгрузка, начатая " + started + ", прервалась: собрано " +
                GetParam().collected +
                " карточек.\nРубрики: Молоко, https://127.0.0.1:1/producers/bread (тестовая "
                "выгрузка).\nПродолжить её?");
}

// The categories by the labels of the category file as it is now: the first entry of a
// URL, the whole catalog by its group header, a URL no entry has by itself.
TEST(Question, NamesTheCategoriesByTheirLabels) {
  InterruptedRun run;
  run.start = SampleStart();
  run.start.testExport = false;
  const std::vector<CategoryEntry> entries{{"Продукты", "0"},
                                           {"  Хлеб", "https://127.0.0.1:1/producers/bread"},
                                           {"Хлеб ещё раз", "https://127.0.0.1:1/producers/bread"}};
  // Cuts out the middle line of the question, between the first and the last line break. It holds
  // the run by reference, so a later change to the listing URLs shows in the next call.
  const auto categories = [&run, &entries] {
    const std::string question = InterruptedRunQuestion(run, entries);
    const std::size_t from = question.find('\n') + 1;
    return question.substr(from, question.rfind('\n') - from);
  };
  // Milk has no entry here and keeps its URL; bread has two and takes the label of the first. With
  // testExport off, the "(тестовая выгрузка)" ending is gone.
  EXPECT_EQ(categories(), "Рубрики: https://127.0.0.1:1/producers/milk, Хлеб.");
  run.start.listingUrls = {"https://127.0.0.1:1/producers"};
  // A single URL turns the heading into the singular "Рубрика". The catalog's URL matches no
  // entry's URL, yet it gets the label of the entry whose address is "0".
  EXPECT_EQ(categories(), "Рубрика: Продукты.");
  EXPECT_EQ(InterruptedRunQuestion(run, {}).find("Рубрика: весь каталог.") != std::string::npos, true);
}

// The row names become part of the test names, where GoogleTest does not accept spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Question,
                         testing::Values(QuestionCase{"InTheCardPhase", 12, 5, "5 из 12"},
                                         QuestionCase{"NoRecordYet", 3, 0, "0 из 3"},
                                         QuestionCase{"WithoutACardList", std::nullopt, 0, "0"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// An interrupted run in the store: its start, two lines, and when `cards` > 0 a card list
// of that many cards, the records of the even positions and their lines.
void StoreInterruptedRun(const std::filesystem::path& file, int cards) {
  std::unique_ptr<ResultsStore> store = std::move(*ResultsStore::Open(file));
  // ASSERT macros leave a function by a plain return, which is why this helper returns void. A
  // failure here ends the helper, not the test that called it.
  ASSERT_TRUE(store->RunStarted(SampleStart()).empty());
  store->LogLine("01.01.2024 10:00:00: Начинаем работу по выгрузке");
  store->LogLine("01.01.2024 10:00:00: Подключаемся к сайту...");
  // Commits the two lines explicitly, because with no cards the helper returns next and makes no
  // further store call.
  ASSERT_TRUE(store->CommitLines().empty());
  if (cards == 0) return;
  ASSERT_TRUE(store->CardListReady(CardUrls(cards)).empty());
  for (int i = 0; i < cards; ++i) {
    store->LogLine(CardLine(i));
    // With 5 cards, records are stored for positions 0, 2 and 4, while lines are logged for
    // positions 0 to 4. The gaps show that a dismissed run keeps its records in card order without
    // needing a full set.
    if (i % 2 == 0) {
      ASSERT_TRUE(store->RecordFetched(i, SampleRecord(i), At(i)).empty());
    }
  }
}  // the store goes with the run open: interrupted

struct DismissCase {
  const char* name;
  int cards;
  std::vector<std::string> rows;  // card URLs, in order
};
void PrintTo(const DismissCase& row, std::ostream* out) { *out << row.name; }

class Dismissal : public testing::TestWithParam<DismissCase> {
 protected:
  // One path serves the helper, the test and the final reopening, so they work on the same store
  // file. The log file goes to a separate folder.
  std::filesystem::path File() const { return storeFolder.path() / "runs.sqlite"; }
  TempFolder storeFolder;
  TempFolder logFolder;
};

TEST_P(Dismissal, ClosesTheRunAsAStopDoes) {
  StoreInterruptedRun(File(), GetParam().cards);
  std::unique_ptr<ResultsStore> store = std::move(*ResultsStore::Open(File()));
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  // Shared with the recording workbooks, so the rows and calls can still be read here after the
  // dismissal has finished with them.
  auto book = std::make_shared<WorkbookRecord>();
  std::vector<std::filesystem::path> shownFiles;
  // Stands in for opening the workbook on the desktop: it notes the file and reports success.
  const ResultsOpener opener = [&shownFiles](const std::filesystem::path& file, std::stop_token) {
    shownFiles.push_back(file);
    return true;
  };
  RunLog log;
  // The 7 ends up in the name of the log file, checked below as "log-7.txt".
  DismissInterruptedRun(*store, *run, log, {RecordingWorkbooks(book), opener, logFolder.path(), 7, {}});
  EXPECT_EQ(log.State(), RunState::Ended);

  std::vector<std::string> rows;
  for (const ProducerRecord& record : book->rows) rows.push_back(record.cardUrl);
  EXPECT_EQ(rows, GetParam().rows);
  const bool shown = !GetParam().rows.empty();
  // Without records no workbook call is made at all, and so no file is opened either.
  EXPECT_EQ(book->calls.empty(), !shown);
  EXPECT_EQ(shownFiles, shown ? std::vector<std::filesystem::path>{"results.xlsx"}
                               : std::vector<std::filesystem::path>{});

  // The log: the stored lines, then the closing ones, all of them in the log file.
  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), run->logLines.size() + 1);
  // Splits the log at the number of stored lines: what comes before must equal them, what comes
  // after was added by the dismissal.
  const auto closingLines = lines.begin() + static_cast<long>(run->logLines.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), closingLines), run->logLines);
  std::vector<std::string> closing;
  for (auto line = closingLines; line != lines.end(); ++line) {
    // Drops the time stamp. In "01.01.2024 10:00:00: Текст" the colons inside the time have no
    // blank after them, so the first ": " is the end of the stamp.
    closing.push_back(line->substr(line->find(": ") + 2));
  }
  ASSERT_FALSE(closing.empty());
  const std::vector<std::filesystem::path> logs = LogFiles(logFolder.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].filename(), "log-7.txt");
  EXPECT_EQ(closing.back(), "Работа завершена, лог записан в " + logs[0].string());
  closing.pop_back();
  const std::vector<std::string> shownLines = {"Открываем файл с результатами",
                                               "Файл с результатами: results.xlsx"};
  EXPECT_EQ(closing, shown ? shownLines : std::vector<std::string>{});
  std::string bytes;
  // The file must match byte for byte, with CR LF after each line, including the line that
  // announces the log file itself.
  for (const std::string& line : lines) bytes += line + "\r\n";
  EXPECT_EQ(ReadBytes(logs[0]), bytes);

  // The run has ended as dismissed and is offered no more, here or anywhere.
  EXPECT_EQ(store->ListRuns()->at(0).how, RunEnd::Dismissed);
  // The closing lines go to the shown log and the log file; the lines kept in the store stay as
  // they were.
  EXPECT_EQ(*store->RunLogLines(run->id), run->logLines);
  // Closes the store before the file is opened again, so the last check rests on what was written
  // to the file.
  store.reset();
  EXPECT_FALSE((*ResultsStore::Open(File()))->ClaimInterruptedRun());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dismissal,
    testing::Values(
        DismissCase{"WithRecords", 5, {CardUrls(5)[0], CardUrls(5)[2], CardUrls(5)[4]}},
        DismissCase{"WithoutACardList", 0, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ProgramJournal, OpensTheStoreInTheLogFolderAtItsFirstUse) {
  TempFolder folder;
  ProgramJournal journal(folder.path());
  EXPECT_EQ(journal.File(), folder.path() / "runs.sqlite");
  // Outside a run a line is dropped, and it does not count as the first use that creates the file.
  journal.LogLine("a line before any run");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  // Asking for an interrupted run does need the store, so this call creates the file; a new store
  // has none to offer.
  EXPECT_FALSE(journal.ClaimInterruptedRun());
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "runs.sqlite"));
  EXPECT_TRUE(journal.RunStarted(SampleStart()).empty());
  journal.LogLine("a line of the run");
  EXPECT_TRUE(journal.RunEnded(RunEnd::Done, At(1)).empty());
  std::unique_ptr<ResultsStore> store = std::move(*ResultsStore::Open(journal.File()));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(*store->RunLogLines(runs[0].id), std::vector<std::string>{"a line of the run"});
}

TEST(ProgramJournal, AFolderItCannotUseCostsEachRunOneNote) {
  TempFolder folder;
  // The stream is a temporary and closes at the end of the statement. The journal is then given a
  // regular file as its folder, so nothing can be created inside it.
  std::ofstream(folder.path() / "plain-file") << "x";
  ProgramJournal journal(folder.path() / "plain-file");
  const JournalNotes notes = journal.RunStarted(SampleStart());
  ASSERT_EQ(notes.size(), 1u);
  // A search from the end limited to position 0 is a test for a prefix. The reason that follows is
  // left open.
  EXPECT_EQ(notes[0].rfind("Результаты не сохраняются в " + journal.File().string() + ": ", 0), 0u)
      << notes[0];
  // Later calls of the same run stay silent; the next RunStarted gives the same note again.
  EXPECT_TRUE(journal.RecordFetched(0, SampleRecord(0), At(1)).empty());
  EXPECT_TRUE(journal.RunEnded(RunEnd::Done, At(2)).empty());
  EXPECT_EQ(journal.RunStarted(SampleStart()), notes);
}

}  // namespace

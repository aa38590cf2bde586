// Whole runs through the real window: the real run, real fetch workers and the local
// HTTPS catalog server with client-certificate checking. The clicks go through the
// window's buttons and the error pause ends through its resume timer. Last, a run the
// closed window left interrupted in the program's results store, offered by the next
// window and continued or ended there.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/program_journal.h"
#include "app/window/main_window.h"
#include "app/window/termination_signals.h"
#include "store/results_store.h"
#include "tests/app/window_run_fixture.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/workbook_reader.h"

namespace {

using namespace window_run;
using namespace std::chrono_literals;

TEST_F(WindowRun, PausedAndResumedRunCollectsEveryCardAndHandsOverTheWorkbook) {
  auto form = MakeWindow();
  ASSERT_EQ(form->CatsListBox->count(), 3);
  SelectRows(*form, {1, 2});
  form->CheckBox1->setChecked(false);

  form->StartButton->click();
  // Waits for the run's first sign of work, so that the pause below meets a run that is under way.
  ASSERT_TRUE(PumpUntil([&] { return HasLineEndingWith(form->LogLines(), ": Подключаемся к сайту..."); }));
  EXPECT_FALSE(form->StartButton->isEnabled());
  EXPECT_FALSE(form->CatsListBox->isEnabled());
  EXPECT_FALSE(form->CheckBox1->isEnabled());

  form->PauseButton->click();
  EXPECT_TRUE(form->CurrentRun()->Suspended());
  EXPECT_TRUE(form->LogLines().back().ends_with(": Включаем паузу"));
  // 100 ms is twenty times the 5 ms loop sleep of the test set-up, time in which a run that
  // ignored the pause could move on.
  PumpFor(100ms);
  EXPECT_FALSE(RunFinished(*form)) << "a paused run waits";
  form->PauseButton->click();
  EXPECT_TRUE(form->LogLines().back().ends_with(": Отключаем паузу, продолжаем работу"));

  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  const std::vector<std::string> lines = form->LogLines();
  EXPECT_TRUE(HasLineEndingWith(lines, ": Найдено 6 производителей"));
  const std::size_t collected = IndexOfLineEndingWith(lines, ": Сбор данных завершен");
  // The "collected" line is the fourth from the end: opening the file, its path and the closing
  // line follow. If it is missing, the index equals lines.size() and this stops the test before
  // the lines after it are read.
  ASSERT_EQ(collected + 4, lines.size());
  EXPECT_TRUE(lines[collected + 1].ends_with(": Открываем файл с результатами"));

  const std::vector<std::filesystem::path> shownResults = opener->OpenedFiles();
  ASSERT_EQ(shownResults.size(), 1u);
  EXPECT_EQ(shownResults[0].extension(), ".xlsx");
  EXPECT_GT(std::filesystem::file_size(shownResults[0]), 0u);
  EXPECT_TRUE(lines[collected + 2].ends_with(": Файл с результатами: " + shownResults[0].string()))
      << lines[collected + 2];

  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(lines.back().ends_with(": Работа завершена, лог записан в " + logs[0].string()))
      << lines.back();
  // The file must equal the memo line for line, including the last line, which names the log file
  // itself.
  std::string expectedFile;
  for (const std::string& line : lines) expectedFile += line + "\r\n";
  EXPECT_EQ(ReadFile(logs[0]), expectedFile);

  EXPECT_TRUE(form->StartButton->isEnabled() && form->CatsListBox->isEnabled() &&
              form->CheckBox1->isEnabled());
  EXPECT_EQ(form->ProgressPosition(), 0);
  // bakery-3 stands on the second listing page, so paging worked, and the pause did not cause a
  // second fetch.
  EXPECT_EQ(server.RequestCount("/producers/bakery-3"), 1);
}

TEST_F(WindowRun, ErrorPauseEndsByTheTimerAndALaterRunCanBeStopped) {
  auto form = MakeWindow();
  SelectRows(*form, {1});

  // The card phase cannot create its workbook: a regular file stands where its folder goes.
  const std::filesystem::path notAFolder = resultsFolder.path() / "file";
  std::ofstream(notAFolder) << "x";
  std::filesystem::path badWorkbookFolder = notAFolder / "sub";
  workbookFolder = &badWorkbookFolder;

  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return form->ResumeTimer->isActive(); }));
  EXPECT_EQ(form->ResumeTimer->interval(), 30000);
  EXPECT_TRUE(form->CurrentRun()->Suspended());
  std::vector<std::string> lines = form->LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(": Ошибка: "), std::string::npos);
  EXPECT_TRUE(lines.back().ends_with(": Включаем паузу на 30 секунд"));

  form->ResumeTimer->setInterval(20);  // the 30 s pause, shortened; the tick ends it
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  EXPECT_FALSE(form->ResumeTimer->isActive());
  lines = form->LogLines();
  const std::size_t pauseLine = IndexOfLineEndingWith(lines, ": Включаем паузу на 30 секунд");
  ASSERT_LT(pauseLine + 2, lines.size());
  EXPECT_TRUE(lines[pauseLine + 1].ends_with(": Отключаем паузу, продолжаем работу"));
  EXPECT_TRUE(lines[pauseLine + 2].ends_with(": Сбор данных завершен"));
  EXPECT_TRUE(opener->OpenedFiles().empty());
  ASSERT_EQ(LogFiles(executableFolder.path()).size(), 1u);
  const std::filesystem::path firstLog = LogFiles(executableFolder.path())[0];

  // A second run in the same window, stopped while a listing page stalls.
  workbookFolder = &goodWorkbookFolder;
  server.SetFault("/catalog/bakery", Fault::Stalls(20s));
  SelectRows(*form, {2});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/bakery") > 0; }));
  form->StopButton->click();
  EXPECT_TRUE(form->LogLines().back().ends_with(": Останавливаем работу"));
  EXPECT_EQ(form->ProgressPosition(), 0);
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }, 10s));
  lines = form->LogLines();
  EXPECT_FALSE(HasLineEndingWith(lines, ": Сбор данных завершен"));
  EXPECT_EQ(IndexOfLineEndingWith(lines, ": Ошибка: "), lines.size()) << "the memo was cleared";
  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 2u);
  const std::filesystem::path secondLog = logs[0] == firstLog ? logs[1] : logs[0];
  EXPECT_EQ(ReadFile(secondLog).find("Ошибка"), std::string::npos);
  EXPECT_TRUE(lines.back().ends_with(secondLog.string()));
}

// The opener's failure is known before the run ends, so the log file holds its line.
TEST_F(WindowRun, AFailingOpenerLeavesTheResultsPathInTheLogFile) {
  opener = std::make_unique<FakeOpener>(3);
  auto form = MakeWindow();
  SelectRows(*form, {1});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));

  const std::vector<std::filesystem::path> shown = opener->OpenedFiles();
  ASSERT_EQ(shown.size(), 1u);
  const std::vector<std::string> lines = form->LogLines();
  // Four lines are needed for the reads below; with fewer, lines.size() - 4 would wrap around.
  // With ten lines the loop checks indexes 6 to 8, and back() is index 9.
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> lastTails = {
      ": Открываем файл с результатами", ": Файл с результатами: " + shown[0].string(),
      ": Не удалось открыть файл с результатами, откройте его сами: " + shown[0].string()};
  for (std::size_t i = 0; i < lastTails.size(); ++i)
    EXPECT_TRUE(lines[lines.size() - 4 + i].ends_with(lastTails[i])) << lines[lines.size() - 4 + i];
  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(lines.back().ends_with(": Работа завершена, лог записан в " + logs[0].string()));
  std::string expectedFile;
  for (const std::string& line : lines) expectedFile += line + "\r\n";
  EXPECT_EQ(ReadFile(logs[0]), expectedFile);
}

// «Только новые карточки»: the second run reads the listing pages again and asks for no
// card the first run recorded; its workbook holds the new producer; a window opened later
// has the box off again.
TEST_F(WindowRun, TheSkipKnownBoxFetchesNoCardAnEarlierRunRecorded) {
  auto form = MakeWindow();
  SelectRows(*form, {1, 2});
  form->CheckBox1->setChecked(false);
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));

  Catalog catalog = TwoCategories();
  catalog.categories[0].producers.push_back(ProducerCard{
      "dairy-4", {"Каталог", "Регион", "Город", "dairy"}, "Производитель dairy-4", "", "", "", "",
      "", "", "", ""});
  server.SetPages(CatalogSite(catalog));
  const std::size_t before = server.Requests().size();
  form->SkipKnownBox->setChecked(true);
  form->StartButton->click();
  EXPECT_FALSE(form->SkipKnownBox->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  std::vector<std::string> cards;
  const std::vector<RecordedRequest> requests = server.Requests();
  for (std::size_t i = before; i < requests.size(); ++i)
    if (requests[i].target.starts_with("/producers/")) cards.push_back(requests[i].target);
  EXPECT_EQ(cards, std::vector<std::string>{"/producers/dairy-4"});
  EXPECT_EQ(server.RequestCount("/catalog/dairy"), 2);
  const std::vector<std::string> lines = form->LogLines();
  EXPECT_TRUE(HasLineEndingWith(lines, ": Пропускаем уже известные карточки: 6 из 7"));
  const std::size_t collected = IndexOfLineEndingWith(lines, ": Сбор данных завершен");
  ASSERT_LT(collected, lines.size());
  EXPECT_TRUE(lines[collected - 1].ends_with(": новых 1, пропало 0, изменилось 0"))
      << lines[collected - 1];
  const ReadWorkbook book = ReadXlsx(opener->OpenedFiles().back());
  EXPECT_EQ(book.cells.at("O2").value, server.Url("/producers/dairy-4"));
  EXPECT_EQ(book.cells.count("O3"), 0u);
  EXPECT_TRUE(form->SkipKnownBox->isEnabled() && form->SkipKnownBox->isChecked());

  form.reset();
  EXPECT_FALSE(MakeWindow()->SkipKnownBox->isChecked());
}

TEST_F(WindowRun, ClosingTheWindowDuringARunEndsItWithoutALogFile) {
  server.SetFault("/catalog/dairy", Fault::Stalls(20s));
  auto form = MakeWindow();
  SelectRows(*form, {1});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/dairy") > 0; }));
  // A weak pointer does not keep the run alive, so expired() after the reset shows that the
  // window's end released it. A shared pointer held here would make that check fail.
  const std::weak_ptr<RunHandle> run = form->CurrentRun();
  form->close();
  form.reset();  // waits for the run's thread
  EXPECT_TRUE(run.expired());
  EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
}

// Each termination signal closes the window as the program's entry sets it up, and the
// run still going ends as on close: no log file, nothing waits.
TEST_F(WindowRun, ATerminationSignalDuringARunEndsItAsClosingTheWindowDoes) {
  server.SetFault("/catalog/dairy", Fault::Stalls(20s));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ::signal(signal, SIG_DFL);  // not ignored, whatever this test was started with
    // The server counts across all three rounds, so each round waits for a request beyond those it
    // started with.
    const int requestsBefore = server.RequestCount("/catalog/dairy");
    auto form = MakeWindow();
    const TerminationSignals terminationSignals([] { QApplication::closeAllWindows(); });
    SelectRows(*form, {1});
    form->StartButton->click();
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/dairy") > requestsBefore; }));
    const std::weak_ptr<RunHandle> run = form->CurrentRun();

    // The default action of these signals would end the whole test program, so terminationSignals
    // must already be set up. The window closes as the wait below runs the event loop.
    ASSERT_EQ(::raise(signal), 0);
    ASSERT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 10s));
    EXPECT_TRUE(terminationSignals.Received());
    form.reset();  // waits for the run's thread
    EXPECT_TRUE(run.expired());
    EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
  }
}

// A run of «Молочные» whose window was closed while its last card stalled: two of its
// three cards are stored, and the window's store is gone with it.
TEST_F(WindowResume, YesContinuesTheRunWithTheCardsItHadNot) {
  LeaveAnInterruptedRun();
  auto form = OfferedWindow(QMessageBox::Yes);
  ExpectTheQuestion();
  ASSERT_TRUE(form->CurrentRun());
  // While it goes, the window shows what the run was started with; then the user's own.
  EXPECT_EQ(form->CatsListBox->SelectedRows(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(form->CheckBox1->isChecked());
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  EXPECT_EQ(form->CatsListBox->SelectedRows(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(form->CheckBox1->isChecked());

  EXPECT_EQ(ShownRows(), DairyCards());
  EXPECT_EQ(server.RequestCount("/producers/dairy-1"), 1);
  EXPECT_EQ(server.RequestCount("/producers/dairy-3"), 2);
  EXPECT_EQ(server.RequestCount("/catalog/dairy"), 1) << "the card list was taken over";
  const std::vector<std::string> lines = form->LogLines();
  // The earlier run's lines, from its start line, then the continuation's.
  const std::size_t continuing = IndexOfLineEndingWith(lines, ": Продолжаем прерванную выгрузку");
  ASSERT_LT(continuing, lines.size());
  ASSERT_GE(continuing, 2u);
  EXPECT_TRUE(lines[continuing - 1].ends_with(": Начинаем работу по выгрузке"));
  EXPECT_TRUE(lines.front().ends_with(": Начинаем работу по выгрузке"));
  const std::vector<std::string> earlier(lines.begin(),
                                         lines.begin() + static_cast<long>(continuing));
  EXPECT_TRUE(HasLineEndingWith(earlier, ": " + server.Url("/producers/dairy-2") + ": успешно"));
  ExpectTheLogFileHolds(lines);
  EXPECT_FALSE(journal->ClaimInterruptedRun());
}

TEST_F(WindowResume, NoEndsTheRunWithItsRecordsShownAndLeavesTheWindowIdle) {
  LeaveAnInterruptedRun();
  auto form = OfferedWindow(QMessageBox::No);
  ExpectTheQuestion();
  EXPECT_FALSE(form->CurrentRun());
  EXPECT_TRUE(form->StartButton->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return form->ShownLogEnded(); }));  // closed on its own thread

  EXPECT_EQ(ShownRows(), (std::vector<std::string>{DairyCards()[0], DairyCards()[1]}));
  const std::vector<std::string> lines = form->LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(lines[lines.size() - 3].ends_with(": Открываем файл с результатами"));
  EXPECT_TRUE(lines[lines.size() - 2].ends_with(": Файл с результатами: " +
                                                opener->OpenedFiles().at(0).string()));
  EXPECT_TRUE(lines.front().ends_with(": Начинаем работу по выгрузке"));
  ExpectTheLogFileHolds(lines);
  EXPECT_EQ(server.RequestCount("/producers/dairy-3"), 1) << "nothing more is fetched";

  journal.reset();
  std::unique_ptr<ResultsStore> store =
      std::move(*ResultsStore::Open(executableFolder.path() / "runs.sqlite"));
  EXPECT_EQ(store->ListRuns()->at(0).how, RunEnd::Dismissed);
  EXPECT_FALSE(store->ClaimInterruptedRun());
}

// A termination signal while the question is open closes it and the window: no answer,
// the run stays interrupted for the next start.
TEST_F(WindowResume, ATerminationSignalDuringTheQuestionLeavesTheRunInterrupted) {
  LeaveAnInterruptedRun();
  ::signal(SIGTERM, SIG_DFL);  // not ignored, whatever this test was started with
  auto form = MakeWindow();
  const TerminationSignals terminationSignals([] { QApplication::closeAllWindows(); });
  QTimer::singleShot(50, [] { ::raise(SIGTERM); });  // inside the question's event loop
  form->OfferInterruptedRun();
  EXPECT_TRUE(terminationSignals.Received());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->CurrentRun());
  EXPECT_TRUE(opener->OpenedFiles().empty());
  EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
  form.reset();
  sessions.clear();  // the program ends
  journal = std::make_shared<ProgramJournal>(executableFolder.path());
  const std::optional<InterruptedRun> run = journal->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->records.size(), 2u);
}

}  // namespace
